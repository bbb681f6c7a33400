// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

// Runs the program in its window: creates the application, the main window bound to its
// logic and the hidden PIN dialog, and returns the status the program ends with.
// args as the platform split them, args[0] being the program itself.
int RunQtFrontEnd(int& argc, char** argv, std::vector<std::string> args);

// The same, on the application object that already exists.
int RunMainWindow(std::vector<std::string> args);
