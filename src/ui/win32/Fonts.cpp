// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/Fonts.h"

#include <cwchar>

TUiFont::TUiFont(const wchar_t* face, int points)
{
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(points, dpi, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = RUSSIAN_CHARSET;
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    FFont = CreateFontIndirectW(&lf);
}

TUiFont::~TUiFont()
{
    DeleteObject(FFont);
}

namespace {
// A named callback, not a lambda: the 32-bit build calls it with the stdcall convention.
BOOL CALLBACK SetChildFont(HWND child, LPARAM font)
{
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}
}  // namespace

void ApplyFontToChildren(HWND parent, HFONT font)
{
    EnumChildWindows(parent, SetChildFont, reinterpret_cast<LPARAM>(font));
}
