// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/Utf8Console.h"

TUtf8Console::TUtf8Console() : input(GetConsoleCP()), output(GetConsoleOutputCP())
{
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

TUtf8Console::~TUtf8Console()
{
    // Zero: there was no console to switch.
    if (output != 0)
        SetConsoleOutputCP(output);
    if (input != 0)
        SetConsoleCP(input);
}
