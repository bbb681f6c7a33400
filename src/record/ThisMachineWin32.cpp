// SPDX-License-Identifier: Apache-2.0
#include "record/ThisMachine.h"

#include <windows.h>

#include "common/WideText.h"

std::string HostName()
{
    wchar_t name[256];
    DWORD size = 256;
    // On success, size holds the name's length without the closing null, so the view takes exactly
    // the name; on failure the result is empty.
    return GetComputerNameExW(ComputerNameDnsHostname, name, &size) ? Narrow(std::wstring_view(name, size)) : "";
}

std::string UserName()
{
    // On success, size comes back counting the closing null.
    wchar_t name[257];
    DWORD size = 257;
    // The size counts the closing null.
    return GetUserNameW(name, &size) && size > 0 ? Narrow(std::wstring_view(name, size - 1)) : "";
}
