// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/ModulePrompt.h"

#include <commdlg.h>

#include <iterator>

#include "app/View.h"
#include "common/WideText.h"

namespace {
// The box is an OK/Cancel box whose OK reads extraButton and whose Cancel reads OK, so that
// Enter (the default button) and Esc both answer OK.
thread_local HHOOK relabelHook = nullptr;
thread_local const std::wstring* extraLabel = nullptr;

// Widens the button leftwards until its label fits.
void FitLabel(HWND box, HWND button)
{
    HDC dc = GetDC(button);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, extraLabel->c_str(), static_cast<int>(extraLabel->size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(button, dc);
    RECT rect{};
    GetWindowRect(button, &rect);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rect), 2);
    const int needed = extent.cx + 2 * GetSystemMetrics(SM_CXEDGE) + 16;
    const int width = rect.right - rect.left;
    if (needed > width)
        SetWindowPos(button, nullptr, rect.left - (needed - width), rect.top, needed, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK Relabel(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDOK, extraLabel->c_str());
        SetDlgItemTextW(box, IDCANCEL, L"OK");
        FitLabel(box, GetDlgItem(box, IDOK));
        UnhookWindowsHookEx(relabelHook);
        relabelHook = nullptr;
        return 0;
    }
    return CallNextHookEx(relabelHook, code, wParam, lParam);
}
}  // namespace

int MessageBoxWithExtraButton(HWND owner, const std::string& text, const std::string& caption, unsigned flags,
                              const std::string& extraButton)
{
    const std::wstring label = Widen(extraButton);
    extraLabel = &label;
    relabelHook = SetWindowsHookExW(WH_CBT, Relabel, nullptr, GetCurrentThreadId());
    const int answer =
        MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), (flags & ~0x0Fu) | MB_OKCANCEL | MB_DEFBUTTON2);
    if (relabelHook != nullptr)
        UnhookWindowsHookEx(relabelHook);
    relabelHook = nullptr;
    extraLabel = nullptr;
    return answer == IDOK ? IdExtra : IdOk;
}

std::optional<std::string> PickModuleFileDialog(HWND owner, const std::string& title)
{
    const std::wstring wideTitle = Widen(title);
    static constexpr wchar_t Filter[] = L"Модулі PKCS#11 (*.dll)\0*.dll\0Усі файли (*.*)\0*.*\0";
    wchar_t path[32768] = L"";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = Filter;
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(std::size(path));
    dialog.lpstrTitle = wideTitle.c_str();
    // Token vendors install their modules in the system folder (a 32-bit program on 64-bit
    // Windows is shown its 32-bit one), never in the program's own.
    wchar_t systemFolder[MAX_PATH] = L"";
    const UINT length = GetSystemDirectoryW(systemFolder, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        dialog.lpstrInitialDir = systemFolder;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    return Narrow(path);
}
