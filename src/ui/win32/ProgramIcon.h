// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <windows.h>

// The program's icon resource, 1 in tokencert.rc, as the title bar and the task bar show it.
constexpr int ProgramIconId = 1;

// Gives window the program's icon, big (task bar, Alt+Tab) and small (title bar).
void SetProgramIcon(HWND window);
