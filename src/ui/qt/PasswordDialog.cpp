// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/PasswordDialog.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <span>

#include "common/Pin.h"
#include "common/PromptLines.h"
#include "common/Wipe.h"
#include "ui/qt/ProgramIcon.h"

namespace {

// The field's own ceiling stands for "no limit".
constexpr int UnlimitedLength = 32767;
// The dialog as laid out for a prompt on one line no wider than the field.
constexpr int BaseWidth = 233, BaseHeight = 93, FieldWidth = 217, PromptTop = 9, PromptHeight = 15;

}  // namespace

PasswordDialog::PasswordDialog(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("ПІН-код пристрою"));
    setWindowIcon(ProgramIcon());
    setFixedSize(BaseWidth, BaseHeight);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(9);
    setFont(font);

    FLabel = new QLabel(QStringLiteral("Введіть ПІН-код:"), this);
    FLabel->setObjectName(QStringLiteral("Label1"));
    FLabel->setTextFormat(Qt::PlainText);  // a token's label is shown as it is, never as markup
    // The width fits the text in DejaVu Sans 9 pt.
    FLabel->setGeometry(8, 9, 107, 15);

    FPassword = new QLineEdit(this);
    FPassword->setObjectName(QStringLiteral("Password"));
    FPassword->setGeometry(8, 27, FieldWidth, 23);
    FPassword->setEchoMode(QLineEdit::Password);
    FPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"

    FOk = new QPushButton(QStringLiteral("OK"), this);
    FOk->setObjectName(QStringLiteral("OKBtn"));
    FOk->setGeometry(70, 59, 75, 25);
    FOk->setDefault(true);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);

    FCancel = new QPushButton(QStringLiteral("Відміна"), this);
    FCancel->setObjectName(QStringLiteral("CancelBtn"));
    FCancel->setGeometry(150, 59, 75, 25);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(FPassword, FOk);
    setTabOrder(FOk, FCancel);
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
    FLabel->setText(QString::fromStdString(text));
    if (FLabel->sizeHint().width() > FieldWidth) {
        // Too wide for one line: the token's name goes on a line of its own, and the dialog
        // widens to the wider line, so that no letter of the name is lost.
        const TPromptLines lines = PromptLines(text);
        if (!lines.second.empty())
            FLabel->setText(QString::fromStdString(lines.first + "\n" + lines.second));
    }
    const QSize needed = FLabel->sizeHint();
    Layout(std::max(needed.width() - FieldWidth, 0), std::max(needed.height() - PromptHeight, 0));
}

// The controls of the one-line layout, the prompt widened and heightened by extra pixels.
void PasswordDialog::Layout(int extraWidth, int extraHeight)
{
    FLabel->setGeometry(8, PromptTop, FieldWidth + extraWidth, PromptHeight + extraHeight);
    FPassword->setGeometry(8, 27 + extraHeight, FieldWidth + extraWidth, 23);
    FOk->setGeometry(70 + extraWidth, 59 + extraHeight, 75, 25);
    FCancel->setGeometry(150 + extraWidth, 59 + extraHeight, 75, 25);
    setFixedSize(BaseWidth + extraWidth, BaseHeight + extraHeight);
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
