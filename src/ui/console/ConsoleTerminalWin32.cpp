// SPDX-License-Identifier: Apache-2.0
#include "ui/console/ConsoleTerminal.h"
#include "host/StopRequests.h"

#include <io.h>
#include <windows.h>

struct TRawTerminal::TSaved {
    HANDLE console;
    DWORD mode;
};

bool IsTerminal(int fd)
{
    return _isatty(fd) != 0;
}

// Saves the console's input mode, then clears echo, line and processed input so that keys arrive
// one at a time, unechoed, and Ctrl+C is read as input; the destructor restores the saved mode. If
// GetConsoleMode fails, the saved mode stays 0.
TRawTerminal::TRawTerminal(int fd) : FSaved(std::make_unique<TSaved>())
{
    FSaved->console = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    FSaved->mode = 0;
    GetConsoleMode(FSaved->console, &FSaved->mode);
    SetConsoleMode(FSaved->console,
                   FSaved->mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT));
}

TRawTerminal::~TRawTerminal()
{
    SetConsoleMode(FSaved->console, FSaved->mode);
}

// Does not wait on the console at all: it only reports true until a stop has been requested.
bool WaitForKey(int /*fd*/)
{
    return !StopRequested();
}
