// SPDX-License-Identifier: Apache-2.0
#include <csignal>
#include <cstddef>
#include <iterator>

#include "host/StopRequests.h"

namespace {
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(StopSignals)];

extern "C" void NoteStop(int)
{
    RequestStop();
}
}  // namespace

void ListenForStops()
{
    struct sigaction note { };
    note.sa_handler = NoteStop;
    sigemptyset(&note.sa_mask);
    // The module's own calls go on undisturbed; a PIN prompt is cut short by the terminal's
    // handler, which hands the signal on here.
    note.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(StopSignals); ++i)
        sigaction(StopSignals[i], &note, &previousActions[i]);
}

void StopListening()
{
    for (std::size_t i = 0; i < std::size(StopSignals); ++i)
        sigaction(StopSignals[i], &previousActions[i], nullptr);
}
