// SPDX-License-Identifier: Apache-2.0
#include "DerBuild.h"

namespace {
// Maps one hex digit of either case to 0..15, and anything else to -1, which Hex reads as a
// separator.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

// Digits pair up high nibble first, and separators are skipped even inside a pair: "3 0" gives
// 0x30 just as "30" does. A last unpaired digit is dropped, so "30 0" yields one byte.
TBytes Hex(std::string_view text)
{
    TBytes out;
    int high = -1;
    for (const char c : text) {
        const int v = HexValue(c);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

TBytes Cat(std::initializer_list<TBytes> pieces)
{
    TBytes out;
    for (const TBytes& piece : pieces)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// Lengths below 0x80 take one byte. Longer ones take 0x80 plus a count of big-endian bytes: 200
// bytes of contents give 81 C8, and 256 give 82 01 00.
TBytes Tlv(std::uint8_t tag, const TBytes& contents)
{
    TBytes out{tag};
    const std::size_t n = contents.size();
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else {
        TBytes lengthBytes;
        // Each lower byte goes to the front and the loop stops when nothing is left, so the length
        // has no leading zero byte.
        for (std::size_t rest = n; rest != 0; rest >>= 8)
            lengthBytes.insert(lengthBytes.begin(), static_cast<std::uint8_t>(rest & 0xFF));
        out.push_back(static_cast<std::uint8_t>(0x80 | lengthBytes.size()));
        out.insert(out.end(), lengthBytes.begin(), lengthBytes.end());
    }
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

TBytes Fill(std::size_t count, std::uint8_t byte)
{
    return TBytes(count, byte);
}
