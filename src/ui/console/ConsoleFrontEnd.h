#pragma once
#include <string>
#include <vector>

// Runs the program in the terminal: at once on the first token, messages as text, PIN from
// the terminal or standard input. Returns the exit status.
int RunConsoleFrontEnd(std::vector<std::string> args);
