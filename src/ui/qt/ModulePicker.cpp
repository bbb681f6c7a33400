// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/ModulePicker.h"

#include <QFileDialog>

std::optional<std::string> PickQtModuleFile(QWidget* owner, const std::string& title)
{
    // Starts in /usr/lib and accepts one existing file, filtered to .so and versioned .so.* names,
    // or all files. It uses Qt's own read-only dialog and returns the path as given, or nullopt on
    // cancel.
    QFileDialog dialog(owner, QString::fromStdString(title), QStringLiteral("/usr/lib"));
    dialog.setObjectName(QStringLiteral("ModulePicker"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Модулі PKCS#11 (*.so *.so.*)"), QStringLiteral("Усі файли (*)")});
    dialog.setOptions(QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}
