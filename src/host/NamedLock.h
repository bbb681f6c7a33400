// SPDX-License-Identifier: Apache-2.0
#pragma once
// Locks the machine's runs share by a name, each the platform's own: one that the runs of every
// user of the machine share, and one of the user's own that no other user can reach.
#include <chrono>
#include <memory>
#include <string>

// Held until the object goes.
class TNamedLock {
public:
    virtual ~TNamedLock() = default;
};

enum class TLockScope { User, Machine };

enum class TLockOutcome {
    Held,
    Busy,         // another run held it until the deadline
    Unavailable,  // this lock cannot be had at all
};

struct TLockTaking {
    TLockOutcome outcome;
    std::unique_ptr<TNamedLock> lock;  // set when held
};

using TLockDeadline = std::chrono::steady_clock::time_point;

// Waits for the lock called name until deadline; name holds only letters, digits and "-".
[[nodiscard]] TLockTaking TakeNamedLock(TLockScope scope, const std::string& name, TLockDeadline deadline);
