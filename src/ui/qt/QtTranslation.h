// SPDX-License-Identifier: Apache-2.0
#pragma once

class QCoreApplication;

// Installs Qt's own Ukrainian texts (file dialogs, standard buttons) whatever the locale,
// since every text of the program is Ukrainian. False when they are not installed.
bool LoadQtTranslation(QCoreApplication& app);
