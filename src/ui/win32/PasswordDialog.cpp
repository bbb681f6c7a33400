// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/PasswordDialog.h"

#include <algorithm>
#include <vector>

#include "common/Pin.h"
#include "common/PromptLines.h"
#include "common/WideText.h"
#include "common/Wipe.h"
#include "ui/win32/Controls.h"
#include "ui/win32/Fonts.h"
#include "ui/win32/ProgramIcon.h"

namespace {
// The dialog as laid out for a prompt on one line no wider than the field.
constexpr int ClientWidth = 233, ClientHeight = 93;
constexpr int FieldWidth = 217, PromptHeight = 15;

const TControlLayout Controls[] = {
    {L"STATIC", L"Введіть ПІН-код:", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 8, 9, 90, 15, IdPasswordLabel},
    {L"EDIT", L"", WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 8, 27, FieldWidth, 23, IdPassword},
    {L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 70, 59, 75, 25, IDOK},
    {L"BUTTON", L"Відміна", WS_TABSTOP | BS_PUSHBUTTON, 0, 150, 59, 75, 25, IDCANCEL},
};
}  // namespace

bool TWin32PasswordDlg::Execute(int limit, TPin& pin)
{
    FMaxLen = limit;
    pin.Clear();
    FTypedPin = &pin;
    TEmptyDialogTemplate dialog{};
    dialog.frame.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialog.frame, FOwner, DialogProc,
                                                   reinterpret_cast<LPARAM>(this));
    FTypedPin = nullptr;
    if (result != IDOK)
        pin.Clear();
    return result == IDOK;
}

void TWin32PasswordDlg::Init(HWND dialog)
{
    SetWindowTextW(dialog, PasswordDlgCaption);
    SetProgramIcon(dialog);
    for (const TControlLayout& layout : Controls)
        CreateControl(dialog, layout);
    static const TUiFont font(L"Segoe UI", 9);
    font.ApplyToChildren(dialog);
    const HWND label = GetDlgItem(dialog, IdPasswordLabel);
    const SIZE extra = ShowPrompt(label);
    const HWND field = GetDlgItem(dialog, IdPassword);
    SendMessageW(field, EM_SETPASSWORDCHAR, L'*', 0);
    // 0 lifts the limit, as the edit control itself reads it.
    SendMessageW(field, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLen), 0);
    for (const TControlLayout& layout : Controls)
        if (layout.id != IdPasswordLabel)
            SetWindowPos(GetDlgItem(dialog, layout.id), nullptr, layout.left + (layout.id == IdPassword ? 0 : extra.cx),
                         layout.top + extra.cy, layout.width + (layout.id == IdPassword ? extra.cx : 0), layout.height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    // Over the main window, where the eye already is.
    SetClientSizeCentred(dialog, ClientWidth + extra.cx, ClientHeight + extra.cy, FOwner);
    SetFocus(field);
}

// The prompt whole: on one line when it fits beside the field, else the token's name on a line
// of its own. Returns how much wider and taller than one line in the field's width it is.
SIZE TWin32PasswordDlg::ShowPrompt(HWND label) const
{
    const std::string prompt = FPrompt.empty() ? Narrow(WindowText(label)) : FPrompt;
    std::wstring text = Widen(prompt);
    SIZE size = TextExtent(label, text);
    if (size.cx > FieldWidth) {
        const TPromptLines lines = PromptLines(prompt);
        if (!lines.second.empty()) {
            text = Widen(lines.first + "\r\n" + lines.second);
            size = TextExtent(label, text);
        }
    }
    SetWindowTextW(label, text.c_str());
    const SIZE extra{std::max(size.cx - FieldWidth, 0L), std::max(size.cy - PromptHeight, 0L)};
    SetWindowPos(label, nullptr, 0, 0, std::max(size.cx, static_cast<LONG>(FieldWidth)), PromptHeight + extra.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return extra;
}

void TWin32PasswordDlg::KeepTypedText(HWND dialog)
{
    const HWND field = GetDlgItem(dialog, IdPassword);
    std::vector<wchar_t> typed(static_cast<std::size_t>(GetWindowTextLengthW(field)) + 1);
    const int n = GetWindowTextW(field, typed.data(), static_cast<int>(typed.size()));
    std::string utf8 = Narrow(std::wstring_view(typed.data(), static_cast<std::size_t>(n)));
    TWipeOnExit wipe(utf8);
    SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
    FTypedPin->Append(utf8);
    // The field is emptied before the dialog goes, so no copy of the PIN stays in its buffer.
    SetWindowTextW(field, L"");
}

INT_PTR CALLBACK TWin32PasswordDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<TWin32PasswordDlg*>(lParam)->Init(dialog);
        return FALSE;  // the focus is set already
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            reinterpret_cast<TWin32PasswordDlg*>(GetWindowLongPtrW(dialog, DWLP_USER))->KeepTypedText(dialog);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
