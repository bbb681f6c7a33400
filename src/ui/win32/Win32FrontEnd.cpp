// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/Win32FrontEnd.h"

#include <ole2.h>

#include <utility>

#include "app/FmMain.h"
#include "app/StartUp.h"
#include "ui/win32/MainWindow.h"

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

class TWin32FormHost : public TFormHost {
public:
    TWin32FormHost(TWin32View& view, TForm1& form) : FView(view), FForm(form) { }

    void ShowAndRun(const std::function<void()>& autoStart) override
    {
        FView.SetHandlers({[this] { FForm.BtFolderClick(); }, [this] { FForm.BtUpdateClick(); }, autoStart,
                           [this] { FForm.BtModuleClick(); }});
        FView.Show();
        RunMessageLoop(FView.Handle());
    }

private:
    TWin32View& FView;
    TForm1& FForm;
};
}  // namespace

int RunWin32FrontEnd(std::vector<std::string> args)
{
    TOleScope ole;
    TWin32View view;
    TForm1 form(view, std::move(args));
    TWin32FormHost host(view, form);
    return RunForm(form, host);
}
