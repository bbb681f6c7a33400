#pragma once
#include <memory>

class TPKCS11Token;

// Held while a run works on one token, so that two runs never write to it at once. Keyed
// by the token's manufacturer, model and serial number; released when the object goes.
class TTokenLock {
public:
    virtual ~TTokenLock() = default;
};

// Waits up to a few seconds for another run on the same token to finish; null when it
// does not.
[[nodiscard]] std::unique_ptr<TTokenLock> LockToken(TPKCS11Token& token);
