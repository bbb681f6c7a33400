// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/FolderPicker.h"

#include <QFileDialog>

// Qt's own dialog, limited to directories and read-only, so no folder can be created from it. It
// returns the first selected path with native separators, or nullopt on cancel or when nothing is
// selected.
std::optional<std::string> PickQtFolder(QWidget* owner, const std::string& title, const std::string& start)
{
    QFileDialog dialog(owner, QString::fromStdString(title));
    dialog.setObjectName(QStringLiteral("FolderPicker"));
    dialog.setFileMode(QFileDialog::Directory);
    // Qt's own dialog: a desktop's native one may ignore the read-only wish.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
    // With an empty start, the dialog opens in Qt's default directory.
    if (!start.empty())
        dialog.setDirectory(QString::fromStdString(start));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString();
}
