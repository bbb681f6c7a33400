// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/PasswordDialog.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <span>

#include "common/Pin.h"
#include "common/Wipe.h"
#include "ui/qt/ProgramIcon.h"

namespace {

// The field's own ceiling stands for "no limit".
constexpr int UnlimitedLength = 32767;

}  // namespace

PasswordDialog::PasswordDialog(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("ПІН-код пристрою"));
    setWindowIcon(ProgramIcon());
    setFixedSize(233, 93);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(9);
    setFont(font);

    FLabel = new QLabel(QStringLiteral("Введіть ПІН-код:"), this);
    FLabel->setObjectName(QStringLiteral("Label1"));
    // The width fits the text in DejaVu Sans 9 pt.
    FLabel->setGeometry(8, 9, 107, 15);

    FPassword = new QLineEdit(this);
    FPassword->setObjectName(QStringLiteral("Password"));
    FPassword->setGeometry(8, 27, 217, 23);
    FPassword->setEchoMode(QLineEdit::Password);
    FPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setGeometry(70, 59, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* cancel = new QPushButton(QStringLiteral("Відміна"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(150, 59, 75, 25);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(FPassword, ok);
    setTabOrder(ok, cancel);
}

bool PasswordDialog::Execute(int maxLen, TPin& pin)
{
    pin.Clear();
    FPassword->setMaxLength(maxLen > 0 ? maxLen : UnlimitedLength);
    FPassword->clear();
    FPassword->setFocus();
    CentreOverOwner();
    const bool confirmed = exec() == QDialog::Accepted;
    if (confirmed)
        TakeTypedText(pin);
    FPassword->clear();
    return confirmed;
}

void PasswordDialog::TakeTypedText(TPin& pin)
{
    QByteArray utf8 = FPassword->text().toUtf8();
    const std::span<char> typed(utf8.data(), static_cast<std::size_t>(utf8.size()));
    pin.Append(std::string_view(typed.data(), typed.size()));
    SecureWipe(typed);
}

void PasswordDialog::SetPrompt(const std::string& text)
{
    const QString prompt = QString::fromStdString(text);
    FLabel->setGeometry(8, 9, FPassword->width(), 15);
    FLabel->setText(FitPrompt(prompt, FLabel->fontMetrics(), FLabel->width()));
    FLabel->setToolTip(prompt);
}

// Only the name in «» is cut, so that the request around it stays whole.
QString PasswordDialog::FitPrompt(const QString& prompt, const QFontMetrics& metrics, int width)
{
    const qsizetype open = prompt.indexOf(QChar(u'«')), close = prompt.lastIndexOf(QChar(u'»'));
    if (open < 0 || close < open)
        return metrics.elidedText(prompt, Qt::ElideRight, width);
    const QString before = prompt.left(open + 1), after = prompt.mid(close);
    const int room = width - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
    return before + metrics.elidedText(prompt.mid(open + 1, close - open - 1), Qt::ElideMiddle, room) + after;
}

// Over the main window, where the eye already is; on the screen when the window is not shown.
void PasswordDialog::CentreOverOwner()
{
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && owner->isVisible()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), owner->frameGeometry()));
        return;
    }
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}
