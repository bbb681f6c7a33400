// SPDX-License-Identifier: Apache-2.0
// A token's locks are named mutexes: the machine's in the namespace every logon session
// shares, the user's in the session's own.
#include <windows.h>
#include <sddl.h>

#include "common/WideText.h"
#include "token/TokenLockScope.h"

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

// Whoever makes the machine's mutex, every user may wait for it and release it; only the
// system and administrators may do more.
class TSharedMutexSecurity {
public:
    TSharedMutexSecurity()
    {
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)",
                                                                 SDDL_REVISION_1, &descriptor, nullptr))
            attributes = {sizeof attributes, descriptor, FALSE};
    }
    ~TSharedMutexSecurity()
    {
        if (descriptor != nullptr)
            LocalFree(descriptor);
    }
    TSharedMutexSecurity(const TSharedMutexSecurity&) = delete;
    TSharedMutexSecurity& operator=(const TSharedMutexSecurity&) = delete;

    // Null when the descriptor could not be made: the mutex then has the default one.
    SECURITY_ATTRIBUTES* Attributes() { return descriptor != nullptr ? &attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{};
};

DWORD MillisecondsLeft(TTokenLockDeadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}
}

TTokenLocking TakeTokenLock(TTokenLockScope scope, const std::string& key, TTokenLockDeadline deadline)
{
    const bool machine = scope == TTokenLockScope::Machine;
    const std::wstring name = (machine ? L"Global\\" : L"Local\\") + Widen(key);
    TSharedMutexSecurity security;
    // A name another user took first, for a mutex closed to this user or for another kind of
    // object, gives no handle: that lock is unavailable then.
    HANDLE mutex = CreateMutexExW(machine ? security.Attributes() : nullptr, name.c_str(), 0,
                                  SYNCHRONIZE | MUTEX_MODIFY_STATE);
    if (mutex == nullptr)
        return {TTokenLockOutcome::Unavailable, nullptr};
    // A mutex its owner left by ending is handed on as abandoned: the token is free then.
    const DWORD waited = WaitForSingleObject(mutex, MillisecondsLeft(deadline));
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        return {TTokenLockOutcome::Held, std::make_unique<TMutexLock>(mutex)};
    CloseHandle(mutex);
    return {waited == WAIT_TIMEOUT ? TTokenLockOutcome::Busy : TTokenLockOutcome::Unavailable, nullptr};
}
