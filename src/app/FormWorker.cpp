// SPDX-License-Identifier: Apache-2.0
#include "app/FormWorker.h"

#include <utility>

#include "app/WindowThread.h"

// The thread starts running Work as soon as FThread is built, while the constructor may still be
// returning.
TFormWorker::TFormWorker(TWindowThread& window, std::function<void()> idleTick, std::chrono::milliseconds tickEvery)
    : FWindow(window), FIdleTick(std::move(idleTick)), FTickEvery(tickEvery), FThread([this] { Work(); })
{
}

TFormWorker::~TFormWorker()
{
    Stop();
}

void TFormWorker::Post(std::function<void()> job)
{
    {
        const std::lock_guard lock(FMutex);
        FJobs.push_back(std::move(job));
    }
    FWake.notify_one();
}

void TFormWorker::Stop()
{
    // After a first Stop has joined the thread, a later Stop, such as the destructor's, returns
    // here.
    if (!FThread.joinable())
        return;
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_one();
    // The window's thread keeps answering the worker's calls until Work sets FEnded, so the job or
    // tick in hand can finish before the join.
    FWindow.ServeUntil([this] { return FEnded.load(); });
    FThread.join();
}

void TFormWorker::Work()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(FMutex);
    Clock::time_point nextTick = Clock::now() + FTickEvery;
    while (!FStopping) {
        std::function<void()> work;
        if (!FJobs.empty()) {
            work = std::move(FJobs.front());
            FJobs.pop_front();
        } else if (FWake.wait_until(lock, nextTick) == std::cv_status::timeout && !FStopping && FJobs.empty()) {
            work = FIdleTick;
        }
        if (!work)
            continue;
        lock.unlock();
        work();
        lock.lock();
        // The next tick counts from the end of the last job or tick, so a steady stream of jobs
        // holds the tick off.
        nextTick = Clock::now() + FTickEvery;
    }
    lock.unlock();
    // FEnded is set after the lock is released, and WakeUp lets ServeUntil see it and return.
    FEnded = true;
    FWindow.WakeUp();
}
