// SPDX-License-Identifier: Apache-2.0
// The locks are named mutexes: the machine's in the namespace every logon session shares, the
// user's in the session's own.
#include "host/NamedLock.h"

#include <windows.h>
#include <sddl.h>

#include "common/WideText.h"

namespace {
class TMutexLock : public TNamedLock {
public:
    explicit TMutexLock(HANDLE mutex) : FMutex(mutex) { }
    ~TMutexLock() override
    {
        ReleaseMutex(FMutex);
        CloseHandle(FMutex);
    }

private:
    HANDLE FMutex;
};

// Whoever makes the machine's mutex, every user may wait for it and release it; only the
// system and administrators may do more.
class TSharedMutexSecurity {
public:
    TSharedMutexSecurity()
    {
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)",
                                                                 SDDL_REVISION_1, &FDescriptor, nullptr))
            FAttributes = {sizeof FAttributes, FDescriptor, FALSE};
    }
    ~TSharedMutexSecurity()
    {
        if (FDescriptor != nullptr)
            LocalFree(FDescriptor);
    }
    TSharedMutexSecurity(const TSharedMutexSecurity&) = delete;
    TSharedMutexSecurity& operator=(const TSharedMutexSecurity&) = delete;

    // Null when the descriptor could not be made: the mutex then has the default one.
    SECURITY_ATTRIBUTES* Attributes() { return FDescriptor != nullptr ? &FAttributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR FDescriptor = nullptr;
    SECURITY_ATTRIBUTES FAttributes{};
};

DWORD MillisecondsLeft(TLockDeadline deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}
}  // namespace

TLockTaking TakeNamedLock(TLockScope scope, const std::string& name, TLockDeadline deadline)
{
    const bool machine = scope == TLockScope::Machine;
    const std::wstring mutexName = (machine ? L"Global\\" : L"Local\\") + Widen(name);
    TSharedMutexSecurity security;
    // A name another user took first, for a mutex closed to this user or for another kind of
    // object, gives no handle: that lock is unavailable then.
    HANDLE mutex = CreateMutexExW(machine ? security.Attributes() : nullptr, mutexName.c_str(), 0,
                                  SYNCHRONIZE | MUTEX_MODIFY_STATE);
    if (mutex == nullptr)
        return {TLockOutcome::Unavailable, nullptr};
    // A mutex its owner left by ending is handed on as abandoned: the token is free then.
    const DWORD waited = WaitForSingleObject(mutex, MillisecondsLeft(deadline));
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        return {TLockOutcome::Held, std::make_unique<TMutexLock>(mutex)};
    CloseHandle(mutex);
    return {waited == WAIT_TIMEOUT ? TLockOutcome::Busy : TLockOutcome::Unavailable, nullptr};
}
