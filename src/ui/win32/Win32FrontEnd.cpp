#include "ui/win32/Win32FrontEnd.h"

#include <ole2.h>

#include <utility>

#include "app/FmMain.h"
#include "ui/win32/MainWindow.h"

namespace {
// The new-style folder picker needs OLE on the user-interface thread.
class TOleScope {
public:
    TOleScope() : initialised(SUCCEEDED(OleInitialize(nullptr))) {}
    ~TOleScope()
    {
        if (initialised)
            OleUninitialize();
    }
    TOleScope(const TOleScope&) = delete;
    TOleScope& operator=(const TOleScope&) = delete;

private:
    bool initialised;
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
}

int RunWin32FrontEnd(std::vector<std::string> args)
{
    TOleScope ole;
    TWin32View view;
    TForm1 form(view, std::move(args));

    form.FormCreate();
    if (form.Terminated())
        return form.ExitStatus();

    view.SetHandlers({[&form] { form.BtFolderClick(); }, [&form] { form.BtUpdateClick(); },
                      [&form] { form.WMAutoStart(); }});
    form.FormShow();
    view.Show();
    RunMessageLoop(view.Handle());
    return form.ExitStatus();
}
