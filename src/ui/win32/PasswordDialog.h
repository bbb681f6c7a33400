// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <windows.h>

#include <string>

#include "app/View.h"

// Control identifiers of the PIN field and its caption; OKBtn and CancelBtn are IDOK and IDCANCEL, so that the
// dialog manager presses them for Enter and Esc.
constexpr int IdPasswordLabel = 100, IdPassword = 101;
constexpr const wchar_t* PasswordDlgCaption = L"ПІН-код пристрою";

// The PIN dialog PasswordDlg: a modal native dialog owned by the main window.
class TWin32PasswordDlg : public TPasswordDlg {
public:
    // The window the dialog belongs to, set once that window exists.
    void SetOwner(HWND window) { FOwner = window; }

    bool Execute(int maxLen, TPin& pin) override;
    // The caption of the field names the token, whole: on a line of its own when the request
    // and the name together are wider than the field, the dialog as wide as that line needs.
    void SetPrompt(const std::string& text) override { FPrompt = text; }

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void Init(HWND dialog);
    SIZE ShowPrompt(HWND label) const;
    void KeepTypedText(HWND dialog);

    HWND FOwner = nullptr;
    int FMaxLen = 0;
    TPin* FTypedPin = nullptr;  // where OK puts the typed text while the dialog is open
    std::string FPrompt;
};
