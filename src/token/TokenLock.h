// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>

class TPKCS11Token;

// Held while a run works on one token, so that two runs never write to it at once; released
// when the object goes.
class TTokenLock {
public:
    virtual ~TTokenLock() = default;
};

enum class TTokenLockOutcome {
    Held,         // every run on the machine, of any user, is kept off the token
    HeldForUser,  // only the runs of this user (on Windows: of this logon session) are
    Busy,         // another run kept the token for the whole wait
    Unavailable,  // no lock could be had at all
};

struct TTokenLocking {
    TTokenLockOutcome outcome;
    std::unique_ptr<TTokenLock> lock;  // set when held
};

// Waits up to a few seconds for another run on the same token to finish.
[[nodiscard]] TTokenLocking LockToken(TPKCS11Token& token);
