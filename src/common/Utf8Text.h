// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The length of the valid UTF-8 sequence at the start of text, or 0 (also for an empty text).
// Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not valid.
std::size_t Utf8Length(std::string_view text);

// Whether text holds a control character (U+0000 to U+001F, U+007F, U+0080 to U+009F).
bool HoldsControlCharacter(std::string_view text);

// text with every byte of a control character and every byte that is not valid UTF-8 written as "\xNN" (lower-case
// hexadecimal), the rest as it is: a label or a message becomes one line that moves no terminal's cursor.
std::string EscapeControlCharacters(std::string_view text);
