// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <windows.h>

// Gives every child of parent the font.
void ApplyFontToChildren(HWND parent, HFONT font);

// A window font of the given face and point size in the Cyrillic character set, released
// with its owner.
class TUiFont {
public:
    TUiFont(const wchar_t* face, int points);
    ~TUiFont();
    TUiFont(const TUiFont&) = delete;
    TUiFont& operator=(const TUiFont&) = delete;

    HFONT Handle() const { return FFont; }
    // Gives every child of parent this font.
    void ApplyToChildren(HWND parent) const { ApplyFontToChildren(parent, FFont); }

private:
    HFONT FFont;
};
