// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/MessageBox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

#include "app/View.h"

namespace {

constexpr unsigned ButtonMask = 0x0F;
constexpr unsigned IconMask = 0xF0;

QMessageBox::StandardButtons Buttons(unsigned flags)
{
    switch (flags & ButtonMask) {
    case MbOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MbYesNo: return QMessageBox::Yes | QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon Icon(unsigned flags)
{
    switch (flags & IconMask) {
    case MbIconError: return QMessageBox::Critical;
    case MbIconWarning: return QMessageBox::Warning;
    default: return QMessageBox::NoIcon;
    }
}

int Answer(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Cancel: return IdCancel;
    case QMessageBox::Yes: return IdYes;
    case QMessageBox::No: return IdNo;
    default: return IdOk;
    }
}

QString WithNewlines(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// Widens the details pane so that each line shows whole when the screen has room for it; a
// longer line wraps between words only, so a CKA_ID in hexadecimal is never cut in two.
void FitDetails(QMessageBox& box, const QString& details)
{
    auto* pane = box.findChild<QTextEdit*>();
    if (!pane)
        return;
    pane->setWordWrapMode(QTextOption::WordWrap);
    const QFontMetrics metrics(pane->font());
    int widest = 0;
    for (const QString& line : details.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // QMessageBox grows no wider than this share of its screen; the pane keeps within it, less
    // the box's margins.
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int room = (screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000)) - 80;
    const int chrome = 2 * (pane->frameWidth() + static_cast<int>(pane->document()->documentMargin())) +
        pane->verticalScrollBar()->sizeHint().width() + metrics.averageCharWidth();
    pane->setMinimumWidth(std::min(widest + chrome, room));
}

}  // namespace

int ShowQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags,
                     const std::string& details, const std::string& extraButton)
{
    // Line breaks arrive as CR LF; the texts carry file names and module errors, never markup.
    QMessageBox box(Icon(flags), QString::fromStdString(caption), WithNewlines(text), Buttons(flags), owner);
    box.setTextFormat(Qt::PlainText);
    if (!details.empty()) {
        box.setDetailedText(WithNewlines(details));
        FitDetails(box, box.detailedText());
    }
    QPushButton* extra = nullptr;
    if (!extraButton.empty()) {
        extra = box.addButton(QString::fromStdString(extraButton), QMessageBox::ActionRole);
        extra->setObjectName(QStringLiteral("ExtraButton"));
        // Esc still means the box's own answer, never the further step.
        box.setEscapeButton(box.button(QMessageBox::Ok) ? box.button(QMessageBox::Ok)
                                                        : box.button(QMessageBox::Cancel));
    }
    box.exec();
    if (extra && box.clickedButton() == extra)
        return IdExtra;
    return Answer(box.standardButton(box.clickedButton()));
}
