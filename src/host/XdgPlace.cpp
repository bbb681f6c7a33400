// SPDX-License-Identifier: Apache-2.0
#include "host/XdgPlace.h"

#include <cstdlib>

#include "host/UserHome.h"

std::string XdgPlace(const char* variable, const char* underHome, const char* leaf)
{
    const char* base = std::getenv(variable);
    // A relative or empty value is ignored and the home is used instead. For example,
    // XDG_STATE_HOME=/s with leaf tokencert gives /s/tokencert.
    if (base != nullptr && base[0] == '/')
        return std::string(base) + "/" + leaf;
    const std::string home = UserHome();
    return home.empty() ? std::string() : home + "/" + underHome + "/" + leaf;
}
