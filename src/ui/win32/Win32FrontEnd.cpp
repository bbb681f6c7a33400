// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/Win32FrontEnd.h"

#include <ole2.h>

#include <utility>

#include "app/FmMain.h"
#include "app/MarshalledView.h"
#include "app/WorkerFormHost.h"
#include "ui/win32/MainWindow.h"
#include "ui/win32/Win32WindowThread.h"

namespace {
// The new-style folder picker needs OLE on the user-interface thread.
class TOleScope {
public:
    TOleScope() : FInitialised(SUCCEEDED(OleInitialize(nullptr))) { }
    ~TOleScope()
    {
        if (FInitialised)
            OleUninitialize();
    }
    TOleScope(const TOleScope&) = delete;
    TOleScope& operator=(const TOleScope&) = delete;

private:
    bool FInitialised;
};

void RunMessageLoop(HWND mainWindow)
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The dialog manager moves the focus with Tab in the order the controls were made.
        if (IsWindow(mainWindow) && IsDialogMessageW(mainWindow, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class TWin32FormHost : public TWorkerFormHost {
public:
    TWin32FormHost(TWin32View& view, TWin32WindowThread& thread, TForm1& form)
        : TWorkerFormHost(thread, view), FView(view)
    {
        // The folder picker touches no token: it stays on the window's thread.
        FView.SetHandlers({[&form] { form.BtFolderClick(); }, [this] { Post(&TForm1::BtUpdateClick); },
                           [this] { Post(&TForm1::WMAutoStart); }, [this] { return MayClose(); },
                           [this] { Post(&TForm1::BtModuleClick); }});
    }
    ~TWin32FormHost() override { FView.SetHandlers({}); }
    TWin32FormHost(const TWin32FormHost&) = delete;
    TWin32FormHost& operator=(const TWin32FormHost&) = delete;

protected:
    void ShowMainWindow() override { FView.Show(); }
    void RunEventLoop() override { RunMessageLoop(FView.Handle()); }

private:
    TWin32View& FView;
};
}  // namespace

int RunWin32FrontEnd(std::vector<std::string> args)
{
    TOleScope ole;
    TWin32View view;
    TWin32WindowThread thread;
    TMarshalledView marshalled(view, thread);
    TForm1 form(marshalled, std::move(args));
    TWin32FormHost host(view, thread, form);
    return RunForm(form, host);
}
