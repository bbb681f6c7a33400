// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "app/View.h"
#include "ui/console/ConsolePasswordDlg.h"

// The main window as text: error boxes on stderr, other boxes on stdout, write progress on a
// terminal's stderr.
class TConsoleView : public TView {
public:
    void AddToken(const std::string& text, int slotIndex) override;
    int TokenCount() const override;
    int SelectedToken() const override;
    void SelectToken(int position) override;
    int TokenSlot(int position) const override;
    void ClearTokens() override;
    // At a terminal (standard input and output), several tokens are listed by number and the
    // answer read from standard input; Enter takes the first.
    int ChooseToken(const TTokenQuestion& question) override;

    std::string FolderText() const override;
    void SetFolderText(const std::string& text) override;

    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                       const std::string& details) override;
    std::optional<std::string> PickFolder(const std::string& title, const std::string& start) override;
    TPasswordDlg& PasswordDlg() override;

    void SetScreenCursor(int cursor) override;
    void RunStarts(const std::string& tokenName) override;
    void WriteProgress(int written, int total, const std::string& keyName) override;
    void Repaint() override;
    void PostAutoStart() override;
    void Close() override;

    // Whether the start-up check was posted; the front-end then runs it.
    bool AutoStartPosted() const;

private:
    void EndProgressLine();

    std::vector<std::pair<std::string, int>> FTokens;
    int FSelected = -1;
    std::string FFolder;
    TConsolePasswordDlg FPasswordDlg;
    bool FProgressShown = false;
    bool FAutoStartPosted = false;
};

// A message box's text for the terminal: each CR LF becomes a newline.
std::string ConsoleText(const std::string& text);
