// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <string_view>

// Windows only: texts are UTF-16 at the Win32 boundary and UTF-8 everywhere inside.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
