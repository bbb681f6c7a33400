// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>

class TPin;

// Message box flags and answers, numbered as Windows numbers message-box flags and results.
// (Own names: the Windows headers define the usual ones as macros.)
constexpr unsigned MbOk = 0x0, MbOkCancel = 0x1, MbYesNo = 0x4;
constexpr unsigned MbIconError = 0x10, MbIconWarning = 0x30;
constexpr int IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7;
// The further button of ShowMessageBoxWithButton.
constexpr int IdExtra = 100;

// Screen cursors of the write phase.
constexpr int crDefault = 0, crHourGlass = -11;

// The PIN dialog as the logic sees it.
class TPasswordDlg {
public:
    virtual ~TPasswordDlg() = default;
    // Asks for a PIN of at most maxLen characters (0 = no limit); true when confirmed. The typed
    // text goes straight into pin, which is left empty otherwise; the dialog keeps none of it.
    virtual bool Execute(int maxLen, TPin& pin) = 0;
    // The request that names the token, shown by the Executes that follow.
    virtual void SetPrompt(const std::string& prompt) = 0;
    // Whether a person answers it (not so for a PIN read from a pipe or a file).
    virtual bool Interactive() const { return true; }
};

// Which token to take, as the console asks it: the question, and the answer to a wrong number.
struct TTokenQuestion {
    std::string prompt;
    std::string retry;
};

// What the main window's logic needs from a window, and nothing more.
class TView {
public:
    virtual ~TView() = default;

    // Token list: entries carry the slot index of the module's slot list.
    virtual void AddToken(const std::string& text, int slotIndex) = 0;
    virtual int TokenCount() const = 0;
    virtual int SelectedToken() const = 0;  // entry position, -1 when none
    virtual void SelectToken(int position) = 0;
    virtual int TokenSlot(int position) const = 0;
    // Empties the token list to fill it again; a list shown instead of the no-token text
    // shows again.
    virtual void ClearTokens() { }
    // No token to list: text stands in place of the list, and the update button stays disabled
    // until a token is listed again.
    virtual void ShowNoTokens(const std::string& /*text*/) { }
    // Waiting for tokens (/w): the line that tells how the run on a token ended, one a token.
    virtual void AddRunLine(const std::string& /*line*/) { }
    // Asks which of several tokens to take: the position, -1 when the question is cancelled. A
    // window shows the list and answers its selection.
    virtual int ChooseToken(const TTokenQuestion& /*question*/) { return SelectedToken(); }
    // A run over every token (/t *): the list shows text as an entry of its own above the
    // tokens and selects it. While it is selected SelectedToken answers -1, and SelectToken(-1)
    // selects it again; the other positions keep counting the tokens alone. A window may ignore it.
    virtual void AddEveryTokenEntry(const std::string& /*text*/) { }
    // Whether the button is to run every token: that entry is selected, or there is none.
    virtual bool EveryTokenChosen() const { return true; }

    virtual std::string FolderText() const = 0;
    virtual void SetFolderText(const std::string& text) = 0;

    // A modal box owned by the main window; returns IdOk, IdCancel, IdYes or IdNo. details,
    // when not empty, are lines (CR LF between them) shown on request or below the text.
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                               const std::string& details) = 0;
    // Directory picker; start is empty when there is no starting selection. Nothing on cancel.
    virtual std::optional<std::string> PickFolder(const std::string& title, const std::string& start) = 0;

    // Whether the user can pick files here (not so in a terminal). When so, the two below
    // are overridden.
    virtual bool CanPickFile() const { return false; }
    // A box like ShowMessageBox with OK and, beside it, a button labelled extraButton; returns
    // IdOk, or IdExtra when that button was pressed.
    virtual int ShowMessageBoxWithButton(const std::string& text, const std::string& caption, unsigned flags,
                                         const std::string& extraButton)
    {
        (void)extraButton;
        return ShowMessageBox(text, caption, flags, std::string());
    }
    // Picker for an existing PKCS#11 module file. Nothing on cancel.
    virtual std::optional<std::string> PickModuleFile(const std::string& /*title*/) { return std::nullopt; }
    // Whether the window shows ModulePickerButton beside the no-token text (wired to
    // TForm1::BtModuleClick); a window without a picker ignores it.
    virtual void OfferModulePicker(bool /*offered*/) { }

    virtual TPasswordDlg& PasswordDlg() = 0;

    virtual void SetScreenCursor(int cursor) = 0;
    // Off while a handler works on the token, so that nothing else is started meanwhile.
    virtual void SetControlsEnabled(bool /*enabled*/) { }
    // The token a run works on, named as it starts; a window may ignore it.
    virtual void RunStarts(const std::string& /*tokenName*/) { }
    // Called before the first write (written 0) and after each one: keyName is the key whose
    // pair is written next, empty after the last. A window may ignore it.
    virtual void WriteProgress(int /*written*/, int /*total*/, const std::string& /*keyName*/) { }
    virtual void Repaint() = 0;
    // Queues the start-up check to run once the window is shown and painted.
    virtual void PostAutoStart() = 0;
    virtual void Close() = 0;
};
