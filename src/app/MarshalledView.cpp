// SPDX-License-Identifier: Apache-2.0
#include "app/MarshalledView.h"

#include "app/WindowThread.h"

// The dialog wrapper gets the same window and thread, so PIN entry is marshalled like every other
// call.
TMarshalledView::TMarshalledView(TView& window, TWindowThread& thread)
    : FWindow(window), FThread(thread), FPasswordDlg(window, thread)
{
}

void TMarshalledView::AddToken(const std::string& text, int slotIndex)
{
    // Call is used where nothing is returned. The lambda captures text by reference, which holds
    // only because the caller waits until it has run.
    FThread.Call([&] { FWindow.AddToken(text, slotIndex); });
}

int TMarshalledView::TokenCount() const
{
    // Ask hands the lambda's result back to the calling thread.
    return FThread.Ask([&] { return FWindow.TokenCount(); });
}

int TMarshalledView::SelectedToken() const
{
    return FThread.Ask([&] { return FWindow.SelectedToken(); });
}

void TMarshalledView::SelectToken(int position)
{
    FThread.Call([&] { FWindow.SelectToken(position); });
}

int TMarshalledView::TokenSlot(int position) const
{
    return FThread.Ask([&] { return FWindow.TokenSlot(position); });
}

void TMarshalledView::AddEveryTokenEntry(const std::string& text)
{
    FThread.Call([&] { FWindow.AddEveryTokenEntry(text); });
}

bool TMarshalledView::EveryTokenChosen() const
{
    return FThread.Ask([&] { return FWindow.EveryTokenChosen(); });
}

int TMarshalledView::ChooseToken(const TTokenQuestion& question)
{
    // A question answered by the user is asked on the window's thread, and the caller blocks until
    // the choice comes back.
    return FThread.Ask([&] { return FWindow.ChooseToken(question); });
}

void TMarshalledView::ClearTokens()
{
    FThread.Call([&] { FWindow.ClearTokens(); });
}

void TMarshalledView::ShowNoTokens(const std::string& text)
{
    FThread.Call([&] { FWindow.ShowNoTokens(text); });
}

void TMarshalledView::AddRunLine(const std::string& line)
{
    FThread.Call([&] { FWindow.AddRunLine(line); });
}

std::string TMarshalledView::FolderText() const
{
    return FThread.Ask([&] { return FWindow.FolderText(); });
}

void TMarshalledView::SetFolderText(const std::string& text)
{
    FThread.Call([&] { FWindow.SetFolderText(text); });
}

int TMarshalledView::ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                                    const std::string& details)
{
    return FThread.Ask([&] { return FWindow.ShowMessageBox(text, caption, flags, details); });
}

std::optional<std::string> TMarshalledView::PickFolder(const std::string& title, const std::string& start)
{
    // The empty optional that the window gives for no folder is passed through as it is.
    return FThread.Ask([&] { return FWindow.PickFolder(title, start); });
}

bool TMarshalledView::CanPickFile() const
{
    return FThread.Ask([&] { return FWindow.CanPickFile(); });
}

int TMarshalledView::ShowMessageBoxWithButton(const std::string& text, const std::string& caption, unsigned flags,
                                              const std::string& extraButton)
{
    return FThread.Ask([&] { return FWindow.ShowMessageBoxWithButton(text, caption, flags, extraButton); });
}

std::optional<std::string> TMarshalledView::PickModuleFile(const std::string& title)
{
    return FThread.Ask([&] { return FWindow.PickModuleFile(title); });
}

void TMarshalledView::OfferModulePicker(bool offered)
{
    FThread.Call([&] { FWindow.OfferModulePicker(offered); });
}

TPasswordDlg& TMarshalledView::PasswordDlg()
{
    // Returns the marshalled wrapper, not the window's dialog, so Execute and SetPrompt still go
    // through FThread.
    return FPasswordDlg;
}

void TMarshalledView::SetScreenCursor(int cursor)
{
    FThread.Call([&] { FWindow.SetScreenCursor(cursor); });
}

void TMarshalledView::SetControlsEnabled(bool enabled)
{
    FThread.Call([&] { FWindow.SetControlsEnabled(enabled); });
}

void TMarshalledView::RunStarts(const std::string& tokenName)
{
    FThread.Call([&] { FWindow.RunStarts(tokenName); });
}

void TMarshalledView::WriteProgress(int written, int total, const std::string& keyName)
{
    FThread.Call([&] { FWindow.WriteProgress(written, total, keyName); });
}

void TMarshalledView::Repaint()
{
    FThread.Call([&] { FWindow.Repaint(); });
}

void TMarshalledView::PostAutoStart()
{
    FThread.Call([&] { FWindow.PostAutoStart(); });
}

void TMarshalledView::Close()
{
    FThread.Call([&] { FWindow.Close(); });
}

TMarshalledView::TMarshalledPasswordDlg::TMarshalledPasswordDlg(TView& window, TWindowThread& thread)
    : FWindow(window), FThread(thread)
{
}

bool TMarshalledView::TMarshalledPasswordDlg::Execute(int maxLen, TPin& pin)
{
    // The PIN is written on the window's thread straight into the caller's TPin, which the caller
    // must keep alive until Ask returns.
    return FThread.Ask([&] { return FWindow.PasswordDlg().Execute(maxLen, pin); });
}

void TMarshalledView::TMarshalledPasswordDlg::SetPrompt(const std::string& prompt)
{
    FThread.Call([&] { FWindow.PasswordDlg().SetPrompt(prompt); });
}

bool TMarshalledView::TMarshalledPasswordDlg::Interactive() const
{
    // Asked on the window's thread like every other dialog query.
    return FThread.Ask([&] { return FWindow.PasswordDlg().Interactive(); });
}
