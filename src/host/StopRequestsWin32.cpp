// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include "host/StopRequests.h"

namespace {
// Ctrl+C, Ctrl+Break and closing the console are only noted. Returning TRUE keeps the default
// handler from ending the process.
BOOL WINAPI NoteStop(DWORD)
{
    RequestStop();
    return TRUE;
}
}  // namespace

void ListenForStops()
{
    SetConsoleCtrlHandler(NoteStop, TRUE);
}

void StopListening()
{
    SetConsoleCtrlHandler(NoteStop, FALSE);
}
