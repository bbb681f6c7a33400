// SPDX-License-Identifier: Apache-2.0
#include "token/TokenLock.h"

#include "token/TokenLockKey.h"
#include "token/TokenLockScope.h"

namespace {
class TLockPair : public TTokenLock {
public:
    TLockPair(std::unique_ptr<TTokenLock> user, std::unique_ptr<TTokenLock> machine)
        : user(std::move(user)), machine(std::move(machine))
    {
    }

private:
    // Released in the opposite order of taking.
    std::unique_ptr<TTokenLock> user, machine;
};
}

TTokenLocking LockToken(TPKCS11Token& token)
{
    const std::string key = TokenLockKey(token);
    const TTokenLockDeadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTokenLockWaitMs);
    // The user's own lock as well: it keeps the user's runs apart even when one of them
    // cannot reach the machine's lock, whatever another user put in its place.
    TTokenLocking user = TakeTokenLock(TTokenLockScope::User, key, deadline);
    if (user.outcome == TTokenLockOutcome::Busy)
        return user;
    TTokenLocking machine = TakeTokenLock(TTokenLockScope::Machine, key, deadline);
    if (machine.outcome == TTokenLockOutcome::Busy)
        return machine;
    if (machine.lock)
        return {TTokenLockOutcome::Held, std::make_unique<TLockPair>(std::move(user.lock), std::move(machine.lock))};
    if (user.lock)
        return {TTokenLockOutcome::HeldForUser, std::move(user.lock)};
    return {TTokenLockOutcome::Unavailable, nullptr};
}
