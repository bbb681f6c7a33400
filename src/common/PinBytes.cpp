// SPDX-License-Identifier: Apache-2.0
#include "common/PinBytes.h"

// The message says, in Ukrainian, that the PIN holds a character missing from the system code page
// and no login attempt was spent.
EPinNotEncodable::EPinNotEncodable()
    : std::runtime_error("Помилка: ПІН-код містить символ, якого немає в кодовій сторінці системи.\r\n"
                         "Спробу входу не витрачено.")
{
}

#ifndef _WIN32
// Returns a copy of the text as it is, with no code page conversion.
std::string PinBytes(const std::string& pin)
{
    return pin;
}
#endif
