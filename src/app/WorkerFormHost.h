// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <atomic>

#include "app/StartUp.h"

class TFormWorker;
class TView;
class TWindowThread;

// A window's start with its handlers on a worker thread: the window shows at once and
// answers throughout, and FormShow's module start, the start-up check and the button's run
// follow on the worker, the window's controls off meanwhile. The form must talk to the window
// through a view that marshals its calls to the window's thread.
class TWorkerFormHost : public TFormHost {
public:
    // thread: the window's; window: the window's own view, used on that thread.
    TWorkerFormHost(TWindowThread& thread, TView& window);
    void ShowAndRun(TForm1& form) final;

protected:
    // From the window's thread: handler runs on the worker once the jobs before it have.
    void Post(void (TForm1::*handler)());
    // From the window's thread as the window is asked to close: whether it closes now. A
    // close during a job waits for its end, and a run asked to stop ends after the pair in
    // hand; the jobs still waiting are dropped.
    bool MayClose();

    // Shows the main window.
    virtual void ShowMainWindow() = 0;
    // Runs the window's events until the main window has closed.
    virtual void RunEventLoop() = 0;

private:
    void Tick();
    // Runs the form's handler so that a stop asked meanwhile ends it after the pair in hand;
    // whether one was asked.
    bool RunStoppable(void (TForm1::*handler)());
    void JobEnds();

    TWindowThread& FThread;
    TView& FWindow;
    TForm1* FForm = nullptr;
    TFormWorker* FWorker = nullptr;  // while the window runs
    int FJobs = 0;                   // posted and not ended
    std::atomic<bool> FClosing = false;
    std::atomic<bool> FTicking = false;  // the idle tick is at work on the worker
};
