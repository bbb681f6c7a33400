// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/Controls.h"

#include <vector>

HWND CreateControl(HWND parent, const TControlLayout& layout)
{
    // WS_CHILD and WS_VISIBLE are always added to the style; a child's id is passed in the menu
    // parameter, as CreateWindowExW takes it there.
    return CreateWindowExW(layout.exStyle, layout.className, layout.text, WS_CHILD | WS_VISIBLE | layout.style,
                           layout.left, layout.top, layout.width, layout.height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)), GetModuleHandleW(nullptr),
                           nullptr);
}

std::wstring WindowText(HWND window)
{
    // Adds one to the length for the terminating null, so an empty text still gets a buffer of 1.
    std::vector<wchar_t> text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1);
    const int n = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    // Uses the count actually copied, which may be less than the length reported first.
    return std::wstring(text.data(), static_cast<std::size_t>(n));
}

SIZE TextExtent(HWND control, const std::wstring& text)
{
    const HDC dc = GetDC(control);
    // Selects the control's own font so that the measure matches what it draws; the old object
    // goes back before the DC is released.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT r{};
    // DT_CALCRECT only measures: r grows to the bounds of the text and nothing is drawn.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {r.right - r.left, r.bottom - r.top};
}

void FitLabelWidth(HWND label)
{
    const SIZE extent = TextExtent(label, WindowText(label));
    RECT r;
    GetClientRect(label, &r);  // a label has no border: its client area is all of it
    // Only widens: a label already wide enough, and every label's height, stay as they are.
    if (extent.cx > r.right)
        SetWindowPos(label, nullptr, 0, 0, extent.cx, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetClientSizeCentred(HWND window, int width, int height, HWND over)
{
    RECT frame{0, 0, width, height};
    // Turns the wanted client size into the outer size for the window's current styles, adding its
    // caption and borders.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    const int outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
    RECT work;
    // Falls back to the screen's work area when over is null, hidden or gives no rectangle.
    if (over == nullptr || !IsWindowVisible(over) || !GetWindowRect(over, &work))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres the outer frame, so left or top goes negative when the window is larger than the
    // area it is centred in.
    const int left = work.left + (work.right - work.left - outerWidth) / 2;
    const int top = work.top + (work.bottom - work.top - outerHeight) / 2;
    SetWindowPos(window, nullptr, left, top, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}
