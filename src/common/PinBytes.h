// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <stdexcept>
#include <string>

// A PIN holds a character that the system's code page cannot carry to the token.
class EPinNotEncodable : public std::runtime_error {
public:
    EPinNotEncodable();
};

// The bytes C_Login receives for a PIN held as UTF-8 text. On Windows these are the PIN in the
// system's ANSI code page, the form Windows tools of that code page set on the token; elsewhere
// the UTF-8 itself. Raises EPinNotEncodable rather than send a PIN that cannot match.
std::string PinBytes(const std::string& pin);

#ifdef _WIN32
// The same in the code page given; CP_UTF8 leaves the text as it is.
std::string PinBytesInCodePage(const std::string& pin, unsigned codePage);
#endif
