#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "ui/console/ConsoleFrontEnd.h"
#ifdef TOKENCERT_HAVE_QT
#include "ui/qt/QtFrontEnd.h"
#endif

namespace {
// Overwrites the PIN's bytes in the process's own argument area, so that other users'
// process listings (ps, /proc/PID/cmdline) no longer show it.
void HidePinFromCommandLine(char** argv, const std::vector<std::string>& args)
{
    for (std::size_t i : SwitchValuePositions(args, "-p"))
        std::memset(argv[i], 0, std::strlen(argv[i]));
}

#ifdef TOKENCERT_HAVE_QT
bool DisplayAvailable()
{
#ifdef _WIN32
    return true;
#else
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
#endif
}
#endif
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    HidePinFromCommandLine(argv, args);
#ifdef TOKENCERT_HAVE_QT
    if (DisplayAvailable() && !ConsoleModeAsked(args))
        return RunQtFrontEnd(argc, argv, std::move(args));
#endif
    return RunConsoleFrontEnd(std::move(args));
}
