// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "app/View.h"
#include "ui/win32/PasswordDialog.h"

// Control identifiers, clear of IDOK and IDCANCEL (the dialog manager sends those for Enter and
// Esc, which do nothing in this window).
enum : int { IdLabel1 = 101, IdCbToken, IdLabel2, IdEdDirName, IdBtFolder, IdBtUpdate, IdBtModule };
// The writes' progress, shown in place of the update button while a run writes.
enum : int { IdPbWrite = 120, IdLbWritten, IdLbKey };
// The text in place of an empty token list, and the wait's lines (/w).
enum : int { IdLbNoTokens = 130, IdLbRuns };

// The private start-up message.
constexpr UINT WM_AUTOSTART = WM_USER + 0x38;
constexpr const wchar_t* MainWindowClass = L"TForm1";

// What the window's buttons and its start-up message set off.
struct TMainWindowHandlers {
    std::function<void()> folderClick;
    std::function<void()> updateClick;
    std::function<void()> autoStart;
    std::function<bool()> mayClose;  // asked as the window is to close: false keeps it open
    std::function<void()> moduleClick;
};

// The main window Form1 as a native window, and the view port the logic drives it through.
class TWin32View : public TView {
public:
    // The window is created hidden.
    TWin32View();
    ~TWin32View() override;
    TWin32View(const TWin32View&) = delete;
    TWin32View& operator=(const TWin32View&) = delete;

    HWND Handle() const { return FWindow; }
    void SetHandlers(TMainWindowHandlers handlers);
    void Show();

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
    bool CanPickFile() const override { return true; }
    int ShowMessageBoxWithButton(const std::string& text, const std::string& caption, unsigned flags,
                                 const std::string& extraButton) override;
    std::optional<std::string> PickModuleFile(const std::string& title) override;
    void OfferModulePicker(bool offered) override;

    TPasswordDlg& PasswordDlg() override { return FPasswordDlg; }

    void SetScreenCursor(int cursor) override;
    void SetControlsEnabled(bool enabled) override;
    void WriteProgress(int written, int total, const std::string& keyName) override;
    void Repaint() override;
    void PostAutoStart() override;
    void Close() override;

    // The window procedure of the class TForm1.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void ShowProgressControls(bool shown);
    // The rows above the tokens: the entry for every token, when there is one.
    int EveryTokenRows() const;

    HWND FWindow = nullptr;
    HWND CbToken = nullptr;
    HWND EdDirName = nullptr;
    HWND LbNoTokens = nullptr;
    HWND LbRuns = nullptr;
    bool FNoTokens = false;  // the text stands in place of the token list
    TWin32PasswordDlg FPasswordDlg;
    TMainWindowHandlers FHandlers;
    bool FBusy = false;
    bool FEveryTokenEntry = false;
    HWND FFocused = nullptr;  // the control that had the focus as the controls were turned off
};
