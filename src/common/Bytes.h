// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Every value made of bytes (file contents, DER data, attribute values) travels as TBytes.
using TBytes = std::vector<std::uint8_t>;

// True when both hold the same bytes; two empty arrays are equal.
bool SameBytes(const TBytes& a, const TBytes& b);
// Two hexadecimal digits a byte, lower case unless upper.
std::string HexDigits(const TBytes& bytes, bool upper = false);
