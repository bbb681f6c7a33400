// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/Utf8Console.h"

TUtf8Console::TUtf8Console() : FInput(GetConsoleCP()), FOutput(GetConsoleOutputCP())
{
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

TUtf8Console::~TUtf8Console()
{
    // Zero: there was no console to switch.
    if (FOutput != 0)
        SetConsoleOutputCP(FOutput);
    if (FInput != 0)
        SetConsoleCP(FInput);
}
