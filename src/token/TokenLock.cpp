// SPDX-License-Identifier: Apache-2.0
#include "token/TokenLock.h"

#include "host/NamedLock.h"
#include "token/TokenLockKey.h"

namespace {
class THeldTokenLock : public TTokenLock {
public:
    THeldTokenLock(std::unique_ptr<TNamedLock> user, std::unique_ptr<TNamedLock> machine)
        : FUser(std::move(user)), FMachine(std::move(machine))
    {
    }

private:
    // Released in the opposite order of taking.
    std::unique_ptr<TNamedLock> FUser, FMachine;
};
}  // namespace

TTokenLocking LockToken(TPKCS11Token& token)
{
    const std::string key = TokenLockKey(token);
    const TLockDeadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTokenLockWaitMs);
    // The user's own lock as well: it keeps the user's runs apart even when one of them
    // cannot reach the machine's lock, whatever another user put in its place.
    TLockTaking user = TakeNamedLock(TLockScope::User, key, deadline);
    if (user.outcome == TLockOutcome::Busy)
        return {TTokenLockOutcome::Busy, nullptr};
    TLockTaking machine = TakeNamedLock(TLockScope::Machine, key, deadline);
    if (machine.outcome == TLockOutcome::Busy)
        return {TTokenLockOutcome::Busy, nullptr};
    if (machine.lock)
        return {TTokenLockOutcome::Held,
                std::make_unique<THeldTokenLock>(std::move(user.lock), std::move(machine.lock))};
    if (user.lock)
        return {TTokenLockOutcome::HeldForUser, std::make_unique<THeldTokenLock>(std::move(user.lock), nullptr)};
    return {TTokenLockOutcome::Unavailable, nullptr};
}
