// SPDX-License-Identifier: Apache-2.0
#include "ui/console/ConsoleFrontEnd.h"

#include <unistd.h>
#include <iostream>
#include <utility>

#include "app/CommandLine.h"
#include "app/FmMain.h"
#include "app/OfficeReport.h"
#include "app/StartUp.h"
#include "ui/console/ConsoleTerminal.h"
#include "ui/console/ConsoleView.h"

int RunConsoleFrontEnd(std::vector<std::string> args)
{
    // A report runs on its own, with no form or view, and writes to standard output and error.
    if (ReportAsked(args))
        return RunReport(args, SystemNow(), std::cout, std::cerr);
    TConsoleView view;
    TForm1 form(view, std::move(args));
    form.SetUnattended();
    // The host asks the view, through this callback, whether an automatic start was posted.
    TInlineFormHost host([&view] { return view.AutoStartPosted(); });
    return RunForm(form, host);
}

bool ConsoleFrontEndWanted(const std::vector<std::string>& args)
{
    // Help alone goes to the console only when standard output is a terminal.
    return ConsoleModeAsked(args) || (HelpAsked(args) && IsTerminal(STDOUT_FILENO));
}
