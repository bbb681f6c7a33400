// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <span>
#include <string>

#include "common/Bytes.h"

// Overwrites a secret in place so that it does not linger in freed memory.
void SecureWipe(std::string& secret) noexcept;
void SecureWipe(TBytes& secret) noexcept;
void SecureWipe(std::span<char> secret) noexcept;

// Wipes a secret when the scope ends, however it ends.
class TWipeOnExit {
public:
    explicit TWipeOnExit(std::string& secret) : FSecret(secret) { }
    ~TWipeOnExit() { SecureWipe(FSecret); }
    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;

private:
    std::string& FSecret;
};
