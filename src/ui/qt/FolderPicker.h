// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>

class QWidget;

// Lets the user choose an existing folder, starting at start when it is not empty; nothing
// when the user cancels. No folder can be created from the picker.
std::optional<std::string> PickQtFolder(QWidget* owner, const std::string& title, const std::string& start);
