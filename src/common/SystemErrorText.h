// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// Why the system refused a file, Ukrainian first: on Linux errno's common values in Ukrainian
// with the system's own text after ("немає місця на пристрої (No space left on device)"), on
// Windows GetLastError's with the code after ("доступ заборонено (код 5)"). Other values give
// the number and the system's text alone.
std::string SystemErrorText(int code);
