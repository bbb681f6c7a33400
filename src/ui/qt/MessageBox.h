// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

class QWidget;

// A modal box owned by owner, its icon and buttons from the Mb* flags, details (when given)
// behind its "show details" button, and a further button labelled extraButton (when given);
// returns IdOk, IdCancel, IdYes, IdNo or IdExtra.
int ShowQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags,
                     const std::string& details, const std::string& extraButton = {});
