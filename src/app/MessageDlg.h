// SPDX-License-Identifier: Apache-2.0
#pragma once

// Kinds of message the program shows; each keeps its fixed number.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// A set of buttons: one bit per button.
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3;

// The message box's button and icon flags for a kind of message and a set of buttons.
unsigned MessageBoxFlags(TMsgDlgType dlgType, TMsgDlgButtons buttons);
