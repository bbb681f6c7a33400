// SPDX-License-Identifier: Apache-2.0
#include "app/ViewRunPort.h"

#include <utility>

#include "app/View.h"

TViewRunPort::TViewRunPort(TView& view, std::string caption) : FView(view), FCaption(std::move(caption)) { }

void TViewRunPort::ShowBox(const std::string& text, TMsgDlgType type, const std::string& details)
{
    // Every box gets the window's caption and an OK button alone; its answer is dropped, since a
    // run's boxes ask nothing.
    FView.ShowMessageBox(text, FCaption, MessageBoxFlags(type, mbOK), details);
}

void TViewRunPort::RunStarts(const std::string& tokenName)
{
    FView.RunStarts(tokenName);
}

bool TViewRunPort::AskPin(const std::string& prompt, int maxLen, TPin& pin)
{
    TPasswordDlg& dlg = FView.PasswordDlg();
    // The prompt is set before each Execute so that the dialog names the token this login is for.
    dlg.SetPrompt(prompt);
    return dlg.Execute(maxLen, pin);
}

bool TViewRunPort::PinsTyped() const
{
    // False makes TTokenRun treat the login as unattended.
    return FView.PasswordDlg().Interactive();
}

void TViewRunPort::Busy(bool busy)
{
    FView.SetScreenCursor(busy ? crHourGlass : crDefault);
}

void TViewRunPort::WriteProgress(int written, int total, const std::string& keyName)
{
    FView.WriteProgress(written, total, keyName);
}

void TViewRunPort::Stopping()
{
    // A stop closes the window instead of showing a box.
    FView.Close();
}
