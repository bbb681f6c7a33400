// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/MainWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "app/FmMain.h"
#include "app/RunText.h"
#include "ui/qt/ProgramIcon.h"

namespace {

// The new widget is a child of parent, so Qt's parent owns and deletes it. It gets an object name
// and an absolute geometry, because the window uses no layout.
template <class Widget>
Widget* Place(QWidget* parent, const char* name, QRect geometry)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// The list of the wait's lines below the update button, and the window's height with it.
constexpr int RunLinesHeight = 100;
// The base fixed height of 143 plus the 100-pixel list and 2 more: 245 pixels.
constexpr int HeightWithRunLines = 143 + RunLinesHeight + 2;

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(TForm1::Caption));
    setWindowIcon(ProgramIcon());
    setFixedSize(283, 143);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    setFont(font);

    // Label widths fit their texts in DejaVu Sans 8 pt.
    Place<QLabel>(this, "Label1", {8, 8, 58, 13})->setText(QStringLiteral("Пристрій:"));
    CbToken = Place<QComboBox>(this, "CbToken", {8, 22, 265, 21});
    Place<QLabel>(this, "Label2", {8, 48, 142, 13})->setText(QStringLiteral("Папка з сертифікатами:"));
    EdDirName = Place<QLineEdit>(this, "EdDirName", {8, 62, 225, 21});
    BtFolder = Place<QPushButton>(this, "BtFolder", {240, 62, 32, 20});
    BtFolder->setText(QStringLiteral("..."));
    BtUpdate = Place<QPushButton>(this, "BtUpdate", {8, 96, 265, 33});
    BtUpdate->setText(QStringLiteral("Записати сертифікати"));
    // The progress bar (y 96 to 113) and the key label (y 116 to 129) share the update button's
    // area, and ShowProgress shows them in its place.
    PbWrite = Place<QProgressBar>(this, "PbWrite", {8, 96, 265, 17});
    PbWrite->setAlignment(Qt::AlignCenter);
    PbWrite->hide();
    LbKey = Place<QLabel>(this, "LbKey", {8, 116, 265, 13});
    LbKey->setTextFormat(Qt::PlainText);
    LbKey->hide();
    // Sits at the top right, beside Label1; it stays hidden here until other code shows it.
    BtModule = Place<QPushButton>(this, "BtModule", {150, 2, 123, 19});
    BtModule->setText(QString::fromUtf8(ModulePickerButton));
    BtModule->hide();
    // Enter presses the focused button, as in the system's dialogs.
    BtFolder->setAutoDefault(true);
    BtUpdate->setAutoDefault(true);
    BtModule->setAutoDefault(true);

    // Over the token list, two lines tall, while there is no token; hidden otherwise.
    LbNoTokens = Place<QLabel>(this, "LbNoTokens", {8, 20, 265, 28});
    LbNoTokens->setWordWrap(true);
    LbNoTokens->hide();
    LbRuns = Place<QListWidget>(this, "LbRuns", {8, 137, 265, RunLinesHeight});
    LbRuns->setSelectionMode(QAbstractItemView::NoSelection);
    LbRuns->setFocusPolicy(Qt::NoFocus);
    LbRuns->hide();

    // The tab order follows the controls from top to bottom, ending at the module button.
    setTabOrder(CbToken, EdDirName);
    setTabOrder(EdDirName, BtFolder);
    setTabOrder(BtFolder, BtUpdate);
    setTabOrder(BtUpdate, BtModule);
}

void MainWindow::ShowNoTokens(const QString& text)
{
    // Works on a copy because QString::replace changes the string in place; CR LF becomes a single
    // newline.
    QString lines = text;
    LbNoTokens->setText(lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    CbToken->hide();
    LbNoTokens->show();
    // Disabled so that no write can start without a token; SetControlsEnabled keeps it disabled
    // while this label shows.
    BtUpdate->setEnabled(false);
}

void MainWindow::ShowTokenList()
{
    LbNoTokens->hide();
    CbToken->show();
    BtUpdate->setEnabled(true);
}

void MainWindow::AddRunLine(const QString& line)
{
    // The first line grows the window once, to HeightWithRunLines, and shows the list; later lines
    // only append and scroll to the newest.
    if (LbRuns->isHidden()) {
        setFixedSize(width(), HeightWithRunLines);
        LbRuns->show();
    }
    LbRuns->addItem(line);
    LbRuns->scrollToBottom();
}

void MainWindow::PostAutoStart()
{
    // Before the first paint, the request is only stored, and paintEvent queues it. After that,
    // the signal is queued, so it is emitted from the event loop rather than inside the caller.
    if (FPainted)
        QMetaObject::invokeMethod(this, &MainWindow::autoStart, Qt::QueuedConnection);
    else
        FAutoStartPending = true;
}

void MainWindow::SetControlsEnabled(bool enabled)
{
    // A disabled control loses the focus: it goes back where it was.
    if (!enabled && focusWidget() != nullptr)
        FFocused = focusWidget();
    for (QWidget* control : {static_cast<QWidget*>(CbToken), static_cast<QWidget*>(EdDirName),
                             static_cast<QWidget*>(BtFolder), static_cast<QWidget*>(BtUpdate),
                             static_cast<QWidget*>(BtModule)})
        control->setEnabled(enabled);
    // Nothing to run while no token is listed.
    BtUpdate->setEnabled(enabled && LbNoTokens->isHidden());
    if (!enabled)
        return;
    // Enabling the controls again also ends the progress display and puts the update button back.
    PbWrite->hide();
    LbKey->hide();
    BtUpdate->show();
    (FFocused != nullptr ? FFocused : CbToken)->setFocus();
}

void MainWindow::ShowProgress(int written, int total, const QString& keyName)
{
    // For 3 of 10, the bar's range is 0..10 with value 3. The key name is elided in the middle to
    // fit the label's width.
    PbWrite->setRange(0, total);
    PbWrite->setValue(written);
    PbWrite->setFormat(QString::fromStdString(WrittenOfText(written, total)));
    LbKey->setText(LbKey->fontMetrics().elidedText(keyName, Qt::ElideMiddle, LbKey->width()));
    BtUpdate->hide();
    PbWrite->show();
    LbKey->show();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Without a guard, the window closes normally; a guard that returns false ignores the event,
    // and the window stays open.
    if (FMayClose && !FMayClose())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The first paint marks the window as shown, and an autostart requested earlier is then queued
    // exactly once.
    FPainted = true;
    if (FAutoStartPending) {
        FAutoStartPending = false;
        QMetaObject::invokeMethod(this, &MainWindow::autoStart, Qt::QueuedConnection);
    }
}
