// SPDX-License-Identifier: Apache-2.0
#include "record/ThisMachine.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <vector>

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // The buffer starts zeroed and gethostname gets one byte less than its size, so the name
    // always ends in a null, even when cut short.
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

std::string UserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // When the user has no entry, the fallback is "uid" and the number, so the text is never empty
    // here.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return "uid " + std::to_string(geteuid());
}
