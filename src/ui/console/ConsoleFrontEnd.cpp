#include "ui/console/ConsoleFrontEnd.h"

#include <utility>

#include "app/FmMain.h"
#include "ui/console/ConsoleView.h"

int RunConsoleFrontEnd(std::vector<std::string> args)
{
    TConsoleView view;
    TForm1 form(view, std::move(args));
    form.SetUnattended();
    form.FormCreate();
    if (form.Terminated())
        return form.ExitStatus();
    form.FormShow();
    if (view.AutoStartPosted())
        form.WMAutoStart();
    return form.ExitStatus();
}
