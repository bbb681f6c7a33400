// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <windows.h>

#include <optional>
#include <string>

// The system message box with a further button labelled extraButton beside OK: IdExtra when
// it was pressed, else IdOk (Enter and Esc included).
int MessageBoxWithExtraButton(HWND owner, const std::string& text, const std::string& caption, unsigned flags,
                              const std::string& extraButton);

// The system's open-file dialog for a PKCS#11 module (a DLL); nothing on cancel.
std::optional<std::string> PickModuleFileDialog(HWND owner, const std::string& title);
