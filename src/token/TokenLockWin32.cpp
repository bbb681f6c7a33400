/*
 * Takes a run's hold on a token as a mutex named after the token's lock key in the session's Local
 * namespace, waiting up to kTokenLockWaitMs. The TMutexLock returned releases and closes the mutex
 * on destruction.
 */
#include <windows.h>

#include "common/WideText.h"
#include "token/TokenLock.h"
#include "token/TokenError.h"
#include "token/TokenLockKey.h"

namespace {
class TMutexLock : public TTokenLock {
public:
    explicit TMutexLock(HANDLE mutex) : mutex(mutex) {}
    ~TMutexLock() override
    {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }

private:
    HANDLE mutex;
};
}

std::unique_ptr<TTokenLock> LockToken(TPKCS11Token& token)
{
    const std::wstring name = L"Local\\" + Widen(TokenLockKey(token));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr)
        throw ETokenError("Cannot create the lock " + Narrow(name));
    // A mutex its owner left by ending is handed on as abandoned: the token is free then.
    const DWORD waited = WaitForSingleObject(mutex, kTokenLockWaitMs);
    // On a timeout or a failed wait, the handle is closed and null is returned.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return nullptr;
    }
    return std::make_unique<TMutexLock>(mutex);
}
