// SPDX-License-Identifier: Apache-2.0
#include "common/PinBytes.h"

void PinBytes(std::string_view pin, std::string& bytes)
{
    // Outside Windows the token receives the UTF-8 bytes unchanged, so EPinNotEncodable is never
    // raised here.
    bytes.assign(pin);
}
