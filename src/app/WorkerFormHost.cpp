// SPDX-License-Identifier: Apache-2.0
#include "app/WorkerFormHost.h"

#include "app/FmMain.h"
#include "app/FormWorker.h"
#include "app/View.h"
#include "app/WindowThread.h"
#include "host/StopRequests.h"

TWorkerFormHost::TWorkerFormHost(TWindowThread& thread, TView& window) : FThread(thread), FWindow(window) { }

void TWorkerFormHost::ShowAndRun(TForm1& form)
{
    FForm = &form;
    ShowMainWindow();
    TFormWorker worker(FThread, [this] { Tick(); });
    FWorker = &worker;
    Post(&TForm1::FormShow);
    RunEventLoop();
    FWorker = nullptr;
    worker.Stop();
}

void TWorkerFormHost::Post(void (TForm1::*handler)())
{
    if (FWorker == nullptr || FClosing)
        return;
    if (FJobs++ == 0)
        FWindow.SetControlsEnabled(false);
    FWorker->Post([this, handler] {
        const bool stopAsked = RunStoppable(handler);
        FThread.Call([this, stopAsked] {
            if (stopAsked)
                FClosing = true;
            JobEnds();
        });
    });
}

// The tick may run the tokens that come while waiting for them: a close waits for it as for
// a handler.
void TWorkerFormHost::Tick()
{
    FTicking = true;
    const bool stopAsked = RunStoppable(&TForm1::IdleTick);
    FTicking = false;
    if (stopAsked)
        FClosing = true;
    if (FClosing)
        FThread.Call([this] {
            if (FJobs == 0)
                FWindow.Close();
        });
}

bool TWorkerFormHost::RunStoppable(void (TForm1::*handler)())
{
    if (FClosing)
        return false;
    // A signal or a close while the handler works stops it as the console's Ctrl-C would, never
    // in the middle of a pair; the window closes after it.
    const TStopRequests stops;
    if (FClosing)
        RequestStop();
    (FForm->*handler)();
    return StopRequested();
}

void TWorkerFormHost::JobEnds()
{
    if (--FJobs > 0)
        return;
    FWindow.SetControlsEnabled(true);
    if (FClosing)
        FWindow.Close();
}

bool TWorkerFormHost::MayClose()
{
    // Set before the tick is looked at, as the tick sets its flag before it looks at this one:
    // either the tick starts no run, or the close waits for it.
    FClosing = true;
    if (FJobs == 0 && !FTicking)
        return true;
    RequestStop();
    return false;
}
