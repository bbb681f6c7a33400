// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/ProgramIcon.h"

QIcon ProgramIcon()
{
    QIcon icon;
    // Adds one resource PNG for each size; for example, 48 loads ":/icons/tokencert-48.png".
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tokencert-%1.png").arg(size), QSize(size, size));
    return icon;
}
