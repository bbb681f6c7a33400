// SPDX-License-Identifier: Apache-2.0
#include "common/Bytes.h"

bool SameBytes(const TBytes& a, const TBytes& b)
{
    // Vector equality compares sizes before bytes, so arrays of different length are unequal.
    return a == b;
}

std::string HexDigits(const TBytes& bytes, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High nibble first: byte 0x3C gives "3c", or "3C" when upper is set.
        hex += digits[b >> 4];
        hex += digits[b & 0x0F];
    }
    return hex;
}
