// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "p11/Cryptoki.h"

// text without the control characters and blanks around it: slot descriptions, token labels
// and serial numbers are padded with blanks, sometimes with NULs. Every reading of a token's
// fields goes through it, so that a token is named alike wherever it is named.
std::string TrimControlsAndBlanks(std::string_view text);

// A fixed-size text field of the module's, trimmed.
template <std::size_t N>
std::string FieldText(const unsigned char (&field)[N])
{
    return TrimControlsAndBlanks(std::string_view(reinterpret_cast<const char*>(field), N));
}

// The token's serial number as the token list, the saved copies and their marks, the record
// and the lock all spell it; empty for a serial number of blanks and control characters.
std::string SerialText(const CK_TOKEN_INFO& info);
