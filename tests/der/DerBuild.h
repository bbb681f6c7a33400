// SPDX-License-Identifier: Apache-2.0
#pragma once
// Small DER fixtures written inline: hex text and definite-length elements.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/Bytes.h"

// "30 03 02 01 05" to its bytes; anything but hex digits separates.
TBytes Hex(std::string_view text);
// The pieces one after another.
TBytes Cat(std::initializer_list<TBytes> pieces);
// One element with a definite length in its shortest form.
TBytes Tlv(std::uint8_t tag, const TBytes& contents);
// count copies of byte.
TBytes Fill(std::size_t count, std::uint8_t byte = 0xEE);
