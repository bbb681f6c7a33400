// SPDX-License-Identifier: Apache-2.0
#include "common/Utf8Text.h"

#include <algorithm>

std::size_t Utf8Length(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // Defaults for a two-byte lead; three- and four-byte leads narrow this range below.
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead < 0x80)
        return 1;
    // C0 and C1 are refused as leads because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 needs A0 or more to refuse overlong forms; ED allows at most 9F to refuse the
        // surrogates D800 to DFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 needs 90 or more against overlong forms; F4 allows at most 8F, keeping code points at
        // or below U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    // A truncated sequence, such as E2 82 at the end of text, gives 0.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

namespace {
// Whether the sequence of length bytes at the start of text is a control character; U+0080 to
// U+009F are C2 80 to C2 9F.
bool IsControl(std::string_view text, std::size_t length)
{
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    // The 0x20 bound takes in tab, carriage return and newline, so a text with a line break counts
    // as holding a control character.
    return lead < 0x20 || lead == 0x7F || (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0);
}
}  // namespace

bool HoldsControlCharacter(std::string_view text)
{
    while (!text.empty()) {
        // An invalid byte counts as one so the scan always advances.
        const std::size_t length = std::max<std::size_t>(Utf8Length(text), 1);
        if (IsControl(text, length))
            return true;
        text.remove_prefix(length);
    }
    return false;
}

std::string EscapeControlCharacters(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string line;
    line.reserve(text.size());
    while (!text.empty()) {
        const std::size_t valid = Utf8Length(text);
        const std::size_t length = std::max<std::size_t>(valid, 1);
        // Invalid bytes are escaped one at a time; a control character has every byte of its
        // sequence escaped, so U+0085 becomes "\xc2\x85".
        if (valid == 0 || IsControl(text, length)) {
            for (std::size_t i = 0; i < length; ++i) {
                const unsigned char c = static_cast<unsigned char>(text[i]);
                line += "\\x";
                line += digits[c >> 4];
                line += digits[c & 0x0F];
            }
        } else
            line += text.substr(0, length);
        text.remove_prefix(length);
    }
    return line;
}
