// SPDX-License-Identifier: Apache-2.0
#include "host/StopRequests.h"

#include <algorithm>
#include <csignal>
#include <mutex>
#include <thread>

namespace {
volatile std::sig_atomic_t listening = 0;
volatile std::sig_atomic_t requested = 0;
// Requests may be awaited on more than one thread and one inside another (a window's handler
// and the sweep it runs): the outermost listens, and a request stays until it ends.
std::mutex nestingMutex;
int nesting = 0;
}  // namespace

TStopRequests::TStopRequests()
{
    const std::lock_guard lock(nestingMutex);
    if (nesting++ > 0)
        return;
    requested = 0;
    listening = 1;
    ListenForStops();
}

TStopRequests::~TStopRequests()
{
    const std::lock_guard lock(nestingMutex);
    if (--nesting > 0)
        return;
    StopListening();
    listening = 0;
    requested = 0;
}

bool StopRequested() noexcept
{
    return requested != 0;
}

bool StopRequestedWithin(std::chrono::milliseconds duration)
{
    // Short steps: a signal's handler only notes the request.
    constexpr std::chrono::milliseconds step(50);
    for (auto waited = std::chrono::milliseconds::zero(); waited < duration && !StopRequested(); waited += step)
        std::this_thread::sleep_for(std::min(step, duration - waited));
    return StopRequested();
}

void RequestStop() noexcept
{
    if (listening != 0)
        requested = 1;
}
