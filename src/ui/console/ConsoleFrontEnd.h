// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

// Runs the program in the terminal: at once on the first token, messages as text, PIN from
// the terminal or standard input. Returns the exit status.
int RunConsoleFrontEnd(std::vector<std::string> args);

// Whether a window program speaks in the console instead: /c, /n or --version, or the help
// asked with standard output on a terminal, where whoever typed it reads it.
bool ConsoleFrontEndWanted(const std::vector<std::string>& args);
