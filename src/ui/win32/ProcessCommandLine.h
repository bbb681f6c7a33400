// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

// The parameters as the platform splits the process's command line, in UTF-8.
std::vector<std::string> ProcessCommandLineArgs();

// Overwrites each PIN with "*" in the process's own copy of its command line, which other
// programs can read.
void HidePinFromCommandLine(const std::vector<std::string>& args);
