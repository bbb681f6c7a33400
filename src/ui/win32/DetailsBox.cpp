// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/DetailsBox.h"

#include <algorithm>

#include "ui/win32/Controls.h"
#include "ui/win32/Fonts.h"
#include "ui/win32/ProgramIcon.h"

namespace {
constexpr int IdText = 100, IdIcon = 101;
constexpr int Margin = 12, ButtonWidth = 75, ButtonHeight = 23;
constexpr UINT TextFormat = DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS;

struct TBoxContent {
    const std::wstring& text;
    const std::wstring& caption;
    HFONT font;
    HICON icon;  // the system's warning or error icon; none for a plain report
};

// Pixel width of the widest of the pieces of text that separators end.
int WidestPiece(HDC dc, const std::wstring& text, const wchar_t* separators)
{
    int widest = 0;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str() + start, static_cast<int>(end - start), &extent);
        widest = std::max(widest, static_cast<int>(extent.cx));
        start = end + 1;
    }
    return widest;
}

// The size of the text: its widest line, up to three quarters of the work area, though never
// narrower than its widest word.
SIZE TextSize(HWND dialog, const std::wstring& text, HFONT font)
{
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const HDC dc = GetDC(dialog);
    const HGDIOBJ old = SelectObject(dc, font);
    const int room = (work.right - work.left) * 3 / 4 - 2 * Margin;
    const int width = std::max(std::min(WidestPiece(dc, text, L"\r\n"), room), WidestPiece(dc, text, L" \r\n"));
    RECT r{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat | DT_WORDBREAK | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return {std::max(width, static_cast<int>(r.right)), r.bottom};
}

void Init(HWND dialog, const TBoxContent& content)
{
    SetWindowTextW(dialog, content.caption.c_str());
    SetProgramIcon(dialog);
    const SIZE text = TextSize(dialog, content.text, content.font);
    // The icon stands left of the text, as in the system's message boxes.
    const int iconWidth = GetSystemMetrics(SM_CXICON), iconHeight = GetSystemMetrics(SM_CYICON);
    const int textLeft = content.icon ? 2 * Margin + iconWidth : Margin;
    const int bodyHeight = content.icon ? std::max(static_cast<int>(text.cy), iconHeight) : text.cy;
    const int clientWidth = std::max(textLeft + static_cast<int>(text.cx), ButtonWidth) + Margin;
    const int clientHeight = bodyHeight + ButtonHeight + 3 * Margin;
    if (content.icon) {
        const HWND icon =
            CreateControl(dialog, {L"STATIC", L"", SS_ICON, 0, Margin, Margin, iconWidth, iconHeight, IdIcon});
        SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(content.icon), 0);
    }
    CreateControl(dialog,
                  {L"STATIC", content.text.c_str(), SS_LEFT | SS_NOPREFIX, 0, textLeft, Margin,
                   static_cast<int>(text.cx), static_cast<int>(text.cy), IdText});
    CreateControl(dialog,
                  {L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, clientWidth - Margin - ButtonWidth,
                   clientHeight - Margin - ButtonHeight, ButtonWidth, ButtonHeight, IDOK});
    ApplyFontToChildren(dialog, content.font);
    SetClientSizeCentred(dialog, clientWidth, clientHeight, GetWindow(dialog, GW_OWNER));
    SetFocus(GetDlgItem(dialog, IDOK));
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        Init(dialog, *reinterpret_cast<const TBoxContent*>(lParam));
        return FALSE;  // the focus is set already
    case WM_COMMAND:
        // OK, Enter, Esc and the close box all close it: it asks nothing.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
}  // namespace

void ShowDetailsBox(HWND owner, const std::wstring& text, const std::wstring& caption, unsigned flags)
{
    const unsigned kind = flags & MB_ICONMASK;
    const HICON icon = kind == MB_ICONERROR ? LoadIconW(nullptr, IDI_ERROR)
        : kind == MB_ICONWARNING            ? LoadIconW(nullptr, IDI_WARNING)
                                            : nullptr;
    // The font the system gives its own message boxes.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    const TBoxContent content{text, caption, font, icon};
    TEmptyDialogTemplate dialog{};
    dialog.frame.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialog.frame, owner, DialogProc,
                            reinterpret_cast<LPARAM>(&content));
    DeleteObject(font);
}
