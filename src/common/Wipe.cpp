#include "common/Wipe.h"

#include <cstring>

namespace {
void WipeRange(void* p, std::size_t n) noexcept
{
    if (n == 0)
        return;
    explicit_bzero(p, n);
}
}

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
