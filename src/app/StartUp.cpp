// SPDX-License-Identifier: Apache-2.0
#include "app/StartUp.h"

#include <utility>

#include "app/FmMain.h"

TInlineFormHost::TInlineFormHost(std::function<bool()> autoStartPosted) : FAutoStartPosted(std::move(autoStartPosted))
{
}

void TInlineFormHost::ShowAndRun(TForm1& form)
{
    // FormShow runs first because it is what posts the start-up check, and the callback then says
    // whether it did.
    form.FormShow();
    if (FAutoStartPosted())
        form.WMAutoStart();
}

int RunForm(TForm1& form, TFormHost& host)
{
    form.FormCreate();
    // FormCreate can end the program, as with /?, and then no window is shown.
    if (form.Terminated())
        return form.ExitStatus();
    host.ShowAndRun(form);
    return form.ExitStatus();
}
