// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>

class QWidget;

// Lets the user choose an existing PKCS#11 module file, starting where the system keeps its
// libraries; nothing when the user cancels.
std::optional<std::string> PickQtModuleFile(QWidget* owner, const std::string& title);
