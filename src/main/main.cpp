// SPDX-License-Identifier: Apache-2.0
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "app/CommandLine.h"
#include "token/TokenUri.h"
#include "ui/console/ConsoleFrontEnd.h"
#ifdef TOKENCERT_HAVE_QT
#include "main/DisplayProbe.h"
#include "ui/qt/QtFrontEnd.h"
#endif

namespace {
// Overwrites the PIN's bytes in the process's own argument area, so that other users'
// process listings (ps, /proc/PID/cmdline) no longer show it; a token URI that carries a PIN
// goes the same way (the run refuses it).
void HidePinFromCommandLine(char** argv, const std::vector<std::string>& args)
{
    for (std::size_t i : SwitchValuePositions(args, "-p"))
        std::memset(argv[i], 0, std::strlen(argv[i]));
    for (std::size_t i : SwitchValuePositions(args, "-t"))
        if (HoldsPinValue(args[i]))
            std::memset(argv[i], 0, std::strlen(argv[i]));
}

// The PIN is in memory for a while: no core file and no debugger of another user may read
// it. A reader of the output that has gone away must not end the run before its status.
void GuardProcess()
{
#ifdef __linux__
    prctl(PR_SET_DUMPABLE, 0);
#endif
    std::signal(SIGPIPE, SIG_IGN);
}
}  // namespace

int main(int argc, char** argv)
{
    GuardProcess();
    std::vector<std::string> args(argv, argv + argc);
    HidePinFromCommandLine(argv, args);
#ifdef TOKENCERT_HAVE_QT
    if (!ConsoleFrontEndWanted(args) && DisplayReachable())
        return RunQtFrontEnd(argc, argv, std::move(args));
#endif
    return RunConsoleFrontEnd(std::move(args));
}
