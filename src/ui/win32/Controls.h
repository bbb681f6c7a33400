// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <windows.h>

#include <string>

// One child control at a position and size in client pixels.
struct TControlLayout {
    const wchar_t* className;
    const wchar_t* text;
    DWORD style;
    DWORD exStyle;
    int left, top, width, height;
    int id;
};

// An empty dialog frame; the controls are placed in pixels once it exists.
struct alignas(DWORD) TEmptyDialogTemplate {
    DLGTEMPLATE frame;
    WORD menu = 0, windowClass = 0, title = 0;
};

// Creates the control as a visible child of parent; controls take the keyboard focus in the
// order they are created.
HWND CreateControl(HWND parent, const TControlLayout& layout);
std::wstring WindowText(HWND window);
// The size text takes in control's font, each line ended by CR LF on a line of its own.
SIZE TextExtent(HWND control, const std::wstring& text);
// Widens a label to its text in its font, as a label sized to its text: a wider font than the
// one it was laid out for must not cut the text off.
void FitLabelWidth(HWND label);
// Sizes window so that its client area is width x height, centred over the window `over` when
// that is shown, otherwise on the screen.
void SetClientSizeCentred(HWND window, int width, int height, HWND over = nullptr);
