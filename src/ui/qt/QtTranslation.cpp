// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool LoadQtTranslation(QCoreApplication& app)
{
    // The translator is parented to app, which owns it once loaded. If loading fails, it is
    // deleted at once and false is returned; otherwise the result is installTranslator's.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_uk"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
