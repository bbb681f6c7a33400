// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <csignal>

// While it lives, the signals that ask the program to stop (SIGINT, SIGTERM, SIGHUP) wait,
// so that a token write in progress is finished or undone before the program ends.
class TDeferredStop {
public:
    TDeferredStop();
    ~TDeferredStop();
    TDeferredStop(const TDeferredStop&) = delete;
    TDeferredStop& operator=(const TDeferredStop&) = delete;

    // True when such a signal came meanwhile; takes it, so that it does not end the program.
    bool Requested();

private:
#ifndef _WIN32
    sigset_t FStopSignals{}, FPrevious{};
#endif
};
