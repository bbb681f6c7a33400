// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/QtFrontEnd.h"

#include <QApplication>
#include <QPushButton>

#include "app/FmMain.h"
#include "app/MarshalledView.h"
#include "app/WorkerFormHost.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/PasswordDialog.h"
#include "ui/qt/ProgramIcon.h"
#include "ui/qt/QtTranslation.h"
#include "ui/qt/QtView.h"
#include "ui/qt/QtWindowThread.h"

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
class TQtFormHost : public TWorkerFormHost {
public:
    TQtFormHost(MainWindow& window, TQtWindowThread& thread, QtView& view, TForm1& form)
        : TWorkerFormHost(thread, view), FWindow(window)
    {
        // The folder picker touches no token: it stays on the window's thread.
        QObject::connect(window.FolderButton(), &QPushButton::clicked, [&form] { form.BtFolderClick(); });
        QObject::connect(window.UpdateButton(), &QPushButton::clicked, [this] { Post(&TForm1::BtUpdateClick); });
        QObject::connect(window.ModuleButton(), &QPushButton::clicked, [this] { Post(&TForm1::BtModuleClick); });
        QObject::connect(&window, &MainWindow::autoStart, [this] { Post(&TForm1::WMAutoStart); });
        window.SetCloseGuard([this] { return MayClose(); });
    }
    ~TQtFormHost() override { FWindow.SetCloseGuard(nullptr); }
    TQtFormHost(const TQtFormHost&) = delete;
    TQtFormHost& operator=(const TQtFormHost&) = delete;

protected:
    void ShowMainWindow() override { FWindow.show(); }
    void RunEventLoop() override { QApplication::exec(); }

private:
    MainWindow& FWindow;
};
}  // namespace

int RunMainWindow(std::vector<std::string> args)
{
    MainWindow window;
    PasswordDialog passwordDlg(&window);
    QtView view(window, passwordDlg);
    TQtWindowThread thread;
    TMarshalledView marshalled(view, thread);
    TForm1 form(marshalled, std::move(args));
    TQtFormHost host(window, thread, view, form);
    return RunForm(form, host);
}
