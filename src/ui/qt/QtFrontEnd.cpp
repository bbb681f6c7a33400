// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/QtFrontEnd.h"

#include <QApplication>
#include <QPushButton>

#include "app/FmMain.h"
#include "app/StartUp.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/PasswordDialog.h"
#include "ui/qt/ProgramIcon.h"
#include "ui/qt/QtTranslation.h"
#include "ui/qt/QtView.h"

int RunQtFrontEnd(int& argc, char** argv, std::vector<std::string> args)
{
    // The command line is the program's alone: Qt gets only the program's name, so that a
    // folder or PIN that looks like one of Qt's own options is never taken by Qt.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication app(qtArgc, qtArgv);
    // Wayland compositors take the icon and name from the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("tokencert"));
    QApplication::setWindowIcon(ProgramIcon());
    LoadQtTranslation(app);
    return RunMainWindow(std::move(args));
}

namespace {
class TQtFormHost : public TFormHost {
public:
    explicit TQtFormHost(MainWindow& window) : FWindow(window) { }

    void ShowAndRun(const std::function<void()>& autoStart) override
    {
        QObject::connect(&FWindow, &MainWindow::autoStart, autoStart);
        FWindow.show();
        QApplication::exec();
    }

private:
    MainWindow& FWindow;
};
}  // namespace

int RunMainWindow(std::vector<std::string> args)
{
    MainWindow window;
    PasswordDialog passwordDlg(&window);
    QtView view(window, passwordDlg);
    TForm1 form(view, std::move(args));
    QObject::connect(window.FolderButton(), &QPushButton::clicked, [&form] { form.BtFolderClick(); });
    QObject::connect(window.UpdateButton(), &QPushButton::clicked, [&form] { form.BtUpdateClick(); });
    QObject::connect(window.ModuleButton(), &QPushButton::clicked, [&form] { form.BtModuleClick(); });
    TQtFormHost host(window);
    return RunForm(form, host);
}
