// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// A place in the user's XDG folders: $variable/leaf (only an absolute value counts), else
// underHome/leaf in the user's home (UserHome()). Empty when neither is known.
std::string XdgPlace(const char* variable, const char* underHome, const char* leaf);
