// SPDX-License-Identifier: Apache-2.0
#include <pthread.h>

#include <ctime>
#include <initializer_list>

#include "host/DeferredStop.h"

namespace {
constexpr std::initializer_list<int> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
}

TDeferredStop::TDeferredStop()
{
    sigemptyset(&FStopSignals);
    for (int signal : kStopSignals)
        sigaddset(&FStopSignals, signal);
    // Only this thread's mask changes, so these signals stay pending rather than delivered; the
    // old mask is saved so the destructor restores it exactly.
    pthread_sigmask(SIG_BLOCK, &FStopSignals, &FPrevious);
}

TDeferredStop::~TDeferredStop()
{
    pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr);
}

bool TDeferredStop::Requested()
{
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    bool requested = false;
    for (int signal : kStopSignals)
        if (sigismember(&pending, signal) == 1) {
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal);
            const timespec now{};
            // A zero timeout takes the already pending signal without waiting, so it is not
            // delivered once the destructor unblocks it.
            sigtimedwait(&one, nullptr, &now);
            requested = true;
        }
    return requested;
}
