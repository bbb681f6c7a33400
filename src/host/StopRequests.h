// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <chrono>

// While it lives (a sweep over every token), a request to stop does not end the program at
// once: SIGINT, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break and closing the console) are
// noted, a PIN prompt they reach is cancelled, and the sweep ends after the token at hand.
// The writes still hold the signals back themselves (TDeferredStop). They may nest: the
// outermost listens, and a request stays until it ends.
class TStopRequests {
public:
    TStopRequests();
    ~TStopRequests();
    TStopRequests(const TStopRequests&) = delete;
    TStopRequests& operator=(const TStopRequests&) = delete;
};

// Whether a stop was requested while a TStopRequests lives.
bool StopRequested() noexcept;
// Waits duration, less when a stop is requested meanwhile; whether one was.
bool StopRequestedWithin(std::chrono::milliseconds duration);
// Ctrl-C read as a key at a PIN prompt asks the same as the signal; nothing while no
// TStopRequests lives. Safe in a signal handler.
void RequestStop() noexcept;

// The platform's part: catching the requests while a TStopRequests lives.
void ListenForStops();
void StopListening();
