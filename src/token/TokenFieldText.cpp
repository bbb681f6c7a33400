// SPDX-License-Identifier: Apache-2.0
#include "token/TokenFieldText.h"

std::string TrimControlsAndBlanks(std::string_view text)
{
    // Bytes above 0x20 count as kept, so UTF-8 bytes of 0x80 and up survive, while blanks, NULs
    // and other controls are trimmed.
    auto kept = [](char c) { return static_cast<unsigned char>(c) > 0x20; };
    std::size_t first = 0, last = text.size();
    while (first < last && !kept(text[first]))
        ++first;
    // A text of nothing but blanks and controls ends with first equal to last, which gives an
    // empty string.
    while (last > first && !kept(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

std::string SerialText(const CK_TOKEN_INFO& info)
{
    return FieldText(info.serialNumber);
}
