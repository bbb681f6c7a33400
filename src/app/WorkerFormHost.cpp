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
    TFormWorker worker(FThread, [&form] { form.IdleTick(); });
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
        bool stopAsked = false;
        if (!FClosing) {
            // A signal or a close while the handler works stops it as the console's Ctrl-C
            // would, never in the middle of a pair; the window closes after it.
            const TStopRequests stops;
            if (FClosing)
                RequestStop();
            (FForm->*handler)();
            stopAsked = StopRequested();
        }
        FThread.Call([this, stopAsked] {
            if (stopAsked)
                FClosing = true;
            JobEnds();
        });
    });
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
    if (FJobs == 0)
        return true;
    FClosing = true;
    RequestStop();
    return false;
}
