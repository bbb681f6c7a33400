#include "ui/qt/MessageBox.h"

#include <QMessageBox>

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

}  // namespace

int ShowQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags,
                     const std::string& details)
{
    // Line breaks arrive as CR LF; the texts carry file names and module errors, never markup.
    QMessageBox box(Icon(flags), QString::fromStdString(caption), WithNewlines(text), Buttons(flags), owner);
    box.setTextFormat(Qt::PlainText);
    if (!details.empty())
        box.setDetailedText(WithNewlines(details));
    box.exec();
    return Answer(box.standardButton(box.clickedButton()));
}
