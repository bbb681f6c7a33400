// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TWindowThread;

// The one thread a window's handlers run on, so that the window's thread never waits on a
// token: jobs run in the order they were posted, and while there is none the idle tick runs
// about every tickEvery.
class TFormWorker {
public:
    TFormWorker(TWindowThread& window, std::function<void()> idleTick,
                std::chrono::milliseconds tickEvery = std::chrono::milliseconds(500));
    // Stops it.
    ~TFormWorker();
    TFormWorker(const TFormWorker&) = delete;
    TFormWorker& operator=(const TFormWorker&) = delete;

    void Post(std::function<void()> job);
    // On the window's thread: no further job or tick starts; the window answers the worker's
    // calls until the job or tick in hand has ended. Jobs not yet started are dropped.
    void Stop();

private:
    void Work();

    TWindowThread& FWindow;
    std::function<void()> FIdleTick;
    std::chrono::milliseconds FTickEvery;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    bool FStopping = false;
    std::atomic<bool> FEnded = false;
    std::thread FThread;  // last: it starts once the rest exists
};
