#pragma once
#include <string>

class QWidget;

// A modal box owned by owner, its icon and buttons from the Mb* flags; returns IdOk,
// IdCancel, IdYes or IdNo.
int ShowQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags);
