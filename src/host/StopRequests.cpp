// SPDX-License-Identifier: Apache-2.0
#include "host/StopRequests.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t listening = 0;
volatile std::sig_atomic_t requested = 0;
}  // namespace

TStopRequests::TStopRequests()
{
    requested = 0;
    listening = 1;
    ListenForStops();
}

TStopRequests::~TStopRequests()
{
    StopListening();
    listening = 0;
    requested = 0;
}

bool StopRequested() noexcept
{
    return requested != 0;
}

void RequestStop() noexcept
{
    if (listening != 0)
        requested = 1;
}
