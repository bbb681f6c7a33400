// SPDX-License-Identifier: Apache-2.0
#include "host/UserHome.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string UserHome()
{
    passwd entry{}, *found = nullptr;
    // A fixed 16 KiB buffer holds the entry's strings. If the entry needs more, getpwuid_r fails
    // and the home is left unknown.
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        entry.pw_dir == nullptr || entry.pw_dir[0] != '/')
        return {};
    return entry.pw_dir;
}
