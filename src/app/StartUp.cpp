// SPDX-License-Identifier: Apache-2.0
#include "app/StartUp.h"

#include <utility>

#include "app/FmMain.h"

TInlineFormHost::TInlineFormHost(std::function<bool()> autoStartPosted) : FAutoStartPosted(std::move(autoStartPosted))
{
}

void TInlineFormHost::ShowAndRun(const std::function<void()>& autoStart)
{
    if (FAutoStartPosted())
        autoStart();
}

int RunForm(TForm1& form, TFormHost& host)
{
    form.FormCreate();
    if (form.Terminated())
        return form.ExitStatus();
    form.FormShow();
    host.ShowAndRun([&form] { form.WMAutoStart(); });
    return form.ExitStatus();
}
