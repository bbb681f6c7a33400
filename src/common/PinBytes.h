// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <exception>
#include <string>
#include <string_view>

// A PIN holds a character that the system's code page cannot carry to the token.
class EPinNotEncodable : public std::exception {
public:
    const char* what() const noexcept override { return "PIN not encodable in the system code page"; }
};

// Fills bytes with what C_Login receives for a PIN held as UTF-8 text. On Windows these are the
// PIN in the system's ANSI code page, the form Windows tools of that code page set on the token;
// elsewhere the UTF-8 itself. Raises EPinNotEncodable rather than send a PIN that cannot match.
// The caller wipes bytes.
void PinBytes(std::string_view pin, std::string& bytes);

#ifdef _WIN32
// The same in the code page given; CP_UTF8 leaves the text as it is.
void PinBytesInCodePage(std::string_view pin, unsigned codePage, std::string& bytes);
#endif
