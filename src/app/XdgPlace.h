// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// A place in the user's XDG folders: $variable/leaf, else $HOME/underHome/leaf; only absolute
// values count. Empty when the environment names neither.
std::string XdgPlace(const char* variable, const char* underHome, const char* leaf);
