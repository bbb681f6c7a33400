#include "ui/qt/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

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
                     const std::string& details, const std::string& extraButton)
{
    // Line breaks arrive as CR LF; the texts carry file names and module errors, never markup.
    QMessageBox box(Icon(flags), QString::fromStdString(caption), WithNewlines(text), Buttons(flags), owner);
    box.setTextFormat(Qt::PlainText);
    if (!details.empty())
        box.setDetailedText(WithNewlines(details));
    QPushButton* extra = nullptr;
    if (!extraButton.empty()) {
        extra = box.addButton(QString::fromStdString(extraButton), QMessageBox::ActionRole);
        extra->setObjectName(QStringLiteral("ExtraButton"));
        // Esc still means the box's own answer, never the further step.
        box.setEscapeButton(box.button(QMessageBox::Ok) ? box.button(QMessageBox::Ok) : box.button(QMessageBox::Cancel));
    }
    box.exec();
    if (extra && box.clickedButton() == extra)
        return IdExtra;
    return Answer(box.standardButton(box.clickedButton()));
}
