// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <windows.h>

// Switches the console to UTF-8, the program's own text, and gives the console back its code
// pages when the run ends: the shell that started the program goes on with that console.
class TUtf8Console {
public:
    TUtf8Console();
    ~TUtf8Console();
    TUtf8Console(const TUtf8Console&) = delete;
    TUtf8Console& operator=(const TUtf8Console&) = delete;

private:
    UINT FInput;
    UINT FOutput;
};
