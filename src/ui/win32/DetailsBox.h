// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <windows.h>

#include <string>

// A modal box owned by owner with one OK button, showing text: wide enough for each line to
// show whole where the screen has room, wrapping a longer line between words only. The
// system's message box wraps at a narrow width of its own and would cut a CKA_ID in two.
// flags: MessageBox flags; a warning or an error shows the system's icon for it.
void ShowDetailsBox(HWND owner, const std::wstring& text, const std::wstring& caption, unsigned flags);
