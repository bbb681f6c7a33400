// SPDX-License-Identifier: Apache-2.0
#include "app/XdgPlace.h"

#include <cstdlib>

// An empty or relative value, such as "data", is passed over for the HOME fallback rather than
// yielding a path under the working folder.
std::string XdgPlace(const char* variable, const char* underHome, const char* leaf)
{
    const char* base = std::getenv(variable);
    if (base != nullptr && base[0] == '/')
        return std::string(base) + "/" + leaf;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/" + underHome + "/" + leaf;
    return {};
}
