// SPDX-License-Identifier: Apache-2.0
#include "common/Wipe.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

namespace {
void WipeRange(void* p, std::size_t n) noexcept
{
    if (n == 0)
        return;
#ifdef _WIN32
    SecureZeroMemory(p, n);
#else
    explicit_bzero(p, n);
#endif
}
}  // namespace

void SecureWipe(std::string& secret) noexcept
{
    // The capacity may hold bytes of an earlier, longer value too.
    secret.resize(secret.capacity());
    WipeRange(secret.data(), secret.size());
    secret.clear();
}

void SecureWipe(TBytes& secret) noexcept
{
    secret.resize(secret.capacity());
    WipeRange(secret.data(), secret.size());
    secret.clear();
}

void SecureWipe(std::span<char> secret) noexcept
{
    WipeRange(secret.data(), secret.size());
}
