// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/PasswordDialog.h"

#include <vector>

#include "common/Pin.h"
#include "common/WideText.h"
#include "common/Wipe.h"
#include "ui/win32/Controls.h"
#include "ui/win32/Fonts.h"
#include "ui/win32/ProgramIcon.h"

namespace {
constexpr int ClientWidth = 233, ClientHeight = 93;
constexpr int FieldWidth = 217;

const TControlLayout Controls[] = {
    {L"STATIC", L"Введіть ПІН-код:", SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS, 0, 8, 9, 90, 15, IdPasswordLabel},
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
    if (!FPrompt.empty())
        SetWindowTextW(label, Widen(FPrompt).c_str());
    FitLabelWidth(label);
    // A long label is cut where the field ends.
    RECT r;
    GetClientRect(label, &r);
    if (r.right > FieldWidth)
        SetWindowPos(label, nullptr, 0, 0, FieldWidth, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    const HWND field = GetDlgItem(dialog, IdPassword);
    SendMessageW(field, EM_SETPASSWORDCHAR, L'*', 0);
    // 0 lifts the limit, as the edit control itself reads it.
    SendMessageW(field, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLen), 0);
    // Over the main window, where the eye already is.
    SetClientSizeCentred(dialog, ClientWidth, ClientHeight, FOwner);
    SetFocus(field);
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
