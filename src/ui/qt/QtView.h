// SPDX-License-Identifier: Apache-2.0
#pragma once
#include "app/View.h"

class MainWindow;
class PasswordDialog;

// The view port over the main window and the PIN dialog.
class QtView : public TView {
public:
    // Both objects are held by reference and must outlive the view.
    QtView(MainWindow& window, PasswordDialog& passwordDlg);
    ~QtView() override;

    // Token positions in these methods skip the every-token row; AddToken stores each token's slot
    // index as the row's item data.
    void AddToken(const std::string& text, int slotIndex) override;
    int TokenCount() const override;
    int SelectedToken() const override;
    void SelectToken(int position) override;
    int TokenSlot(int position) const override;
    void AddEveryTokenEntry(const std::string& text) override;
    bool EveryTokenChosen() const override;
    void ClearTokens() override;
    void ShowNoTokens(const std::string& text) override;
    void AddRunLine(const std::string& line) override;

    std::string FolderText() const override;
    void SetFolderText(const std::string& text) override;

    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                       const std::string& details) override;
    std::optional<std::string> PickFolder(const std::string& title, const std::string& start) override;
    bool CanPickFile() const override;
    int ShowMessageBoxWithButton(const std::string& text, const std::string& caption, unsigned flags,
                                 const std::string& extraButton) override;
    std::optional<std::string> PickModuleFile(const std::string& title) override;
    void OfferModulePicker(bool offered) override;

    // Returns the dialog passed to the constructor.
    TPasswordDlg& PasswordDlg() override;

    void SetScreenCursor(int cursor) override;
    void SetControlsEnabled(bool enabled) override;
    void WriteProgress(int written, int total, const std::string& keyName) override;
    void Repaint() override;
    void PostAutoStart() override;
    void Close() override;

private:
    // The rows above the tokens: the entry for every token, when there is one.
    int EveryTokenRows() const;

    // The window whose token list, folder edit and buttons these methods drive.
    MainWindow& FWindow;
    PasswordDialog& FPasswordDlg;
    // True while this view has pushed Qt's wait cursor; it keeps pushes and restores paired.
    bool FBusy = false;
    // True while row 0 of the token list is the every-token entry, and then every position-to-row
    // mapping adds one.
    bool FEveryTokenEntry = false;
};
