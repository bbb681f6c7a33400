// SPDX-License-Identifier: Apache-2.0
#pragma once
#include "app/View.h"

// Only references to it are held, so a forward declaration is enough here.
class TWindowThread;

// A view for another thread than the window's: each call, the PIN dialog's too, runs on the
// window's thread over the window's own view, and the caller waits for it.
class TMarshalledView : public TView {
public:
    // Both arguments are kept as references: the window's view and the thread must outlive this
    // object.
    TMarshalledView(TView& window, TWindowThread& thread);

    void AddToken(const std::string& text, int slotIndex) override;
    int TokenCount() const override;
    int SelectedToken() const override;
    void SelectToken(int position) override;
    int TokenSlot(int position) const override;
    int ChooseToken(const TTokenQuestion& question) override;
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

    // Returns FPasswordDlg, so callers never reach the window's own dialog from another thread.
    TPasswordDlg& PasswordDlg() override;

    void SetScreenCursor(int cursor) override;
    void SetControlsEnabled(bool enabled) override;
    void RunStarts(const std::string& tokenName) override;
    void WriteProgress(int written, int total, const std::string& keyName) override;
    void Repaint() override;
    void PostAutoStart() override;
    void Close() override;

private:
    // Wraps the window's PIN dialog so that each of its calls also runs on the window's thread,
    // not only the view's.
    class TMarshalledPasswordDlg : public TPasswordDlg {
    public:
        TMarshalledPasswordDlg(TView& window, TWindowThread& thread);
        bool Execute(int maxLen, TPin& pin) override;
        void SetPrompt(const std::string& prompt) override;
        bool Interactive() const override;

    private:
        TView& FWindow;
        // Same thread as the enclosing view's FThread, as the constructor passes both the same
        // arguments.
        TWindowThread& FThread;
    };

    TView& FWindow;
    TWindowThread& FThread;
    // Built from the constructor's arguments rather than from FWindow or FThread, so the order of
    // the members does not matter.
    TMarshalledPasswordDlg FPasswordDlg;
};
