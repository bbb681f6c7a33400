// SPDX-License-Identifier: Apache-2.0
// The program entry of tokencert.com, the console-subsystem twin of tokencert.exe. A shell waits
// for a console program, leaves the console to it while it runs and receives its exit status;
// it does neither for the window program. cmd.exe runs tokencert.com when "tokencert" is typed.
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "ui/console/ConsoleFrontEnd.h"
#include "ui/win32/ProcessCommandLine.h"
#include "ui/win32/Utf8Console.h"
#include "ui/win32/Win32FrontEnd.h"

int wmain()
{
    std::vector<std::string> args = ProcessCommandLineArgs();
    HidePinFromCommandLine(args);
    // The help, the version and the plan are text for the console the twin was started from.
    if (!ConsoleModeAsked(args) && !HelpAsked(args))
        return RunWin32FrontEnd(std::move(args));
    TUtf8Console console;
    return RunConsoleFrontEnd(std::move(args));
}
