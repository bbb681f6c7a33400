// SPDX-License-Identifier: Apache-2.0
// The program entry of tokencert.exe.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ui/console/ConsoleFrontEnd.h"
#include "ui/win32/ProcessCommandLine.h"
#include "ui/win32/Utf8Console.h"
#include "ui/win32/Win32FrontEnd.h"

namespace {
// /c: the console the program was started from, or a new one. Streams the parent redirected
// to a file or a pipe stay where they are.
void UseConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        AllocConsole();
    const auto reopen = [](DWORD which, const char* device, const char* mode, FILE* stream) {
        const HANDLE handle = GetStdHandle(which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN)
            std::freopen(device, mode, stream);
    };
    reopen(STD_INPUT_HANDLE, "CONIN$", "r", stdin);
    reopen(STD_OUTPUT_HANDLE, "CONOUT$", "w", stdout);
    reopen(STD_ERROR_HANDLE, "CONOUT$", "w", stderr);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    std::vector<std::string> args = ProcessCommandLineArgs();
    HidePinFromCommandLine(args);
    if (ConsoleFrontEndWanted(args)) {
        UseConsole();
        TUtf8Console console;
        return RunConsoleFrontEnd(std::move(args));
    }
    return RunWin32FrontEnd(std::move(args));
}
