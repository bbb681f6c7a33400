// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

// Runs the program with its native windows: the main window, the PIN dialog, message boxes and
// the folder picker, until the main window closes. Returns the exit status.
int RunWin32FrontEnd(std::vector<std::string> args);
