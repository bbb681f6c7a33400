#pragma once
#include <string>

#include "common/Bytes.h"

// Overwrites a secret in place so that it does not linger in freed memory.
void SecureWipe(std::string& secret) noexcept;
void SecureWipe(TBytes& secret) noexcept;
