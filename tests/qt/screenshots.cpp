// SPDX-License-Identifier: Apache-2.0
// Writes pictures of the main window and of the PIN dialog for the documentation:
//   screenshots OUT_DIR tokencert-switches...
// Opens the window with the given switches (a module and /f), grabs it once it is up, opens
// the PIN dialog with the update button, types four digits, grabs it and cancels.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "WindowDriver.h"
#include "ui/qt/PasswordDialog.h"
#include "ui/qt/QtFrontEnd.h"

namespace {

bool Save(QWidget* widget, const QString& file)
{
    const QPixmap picture = widget->screen()->grabWindow(widget->winId());
    const bool saved = picture.save(file, "PNG");
    qInfo("%s %s", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        qCritical("usage: screenshots OUT_DIR tokencert-switches...");
        return 2;
    }
    QApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    std::vector<std::string> args{"tokencert"};
    args.insert(args.end(), argv + 2, argv + argc);

    bool saved = true;
    WhenWindowReady([&](QWidget* window) {
        QTest::qWait(300);  // lets the display server draw what was painted
        saved = Save(window, out.filePath("qt-main-window.png")) && saved;
        OnNextModal<PasswordDialog>([&](PasswordDialog* dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit*>("Password"), "1234");
            QTest::qWait(200);
            saved = Save(dialog, out.filePath("qt-pin-dialog.png")) && saved;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        window->findChild<QPushButton*>("BtUpdate")->click();
        // The run goes on on its own thread, until the dialog is cancelled.
        while (!WindowIdle(window))
            QTest::qWait(20);
        window->close();
    });
    RunMainWindow(std::move(args));
    return saved ? 0 : 1;
}
