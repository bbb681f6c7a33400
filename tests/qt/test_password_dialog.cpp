// SPDX-License-Identifier: Apache-2.0
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "WidgetChecks.h"
#include "WindowDriver.h"
#include "common/Pin.h"
#include "ui/qt/PasswordDialog.h"

// Each test builds its own PasswordDialog. Those that open it pass OnNextModal a callback that
// acts on the dialog while Execute waits, then check what Execute returned and the TPin it filled.
class PasswordDialogTest : public QObject {
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void dialogIsFixedWithCaption();
    void tabOrder();
    void ways_data();
    void ways();
    void typedPinIsForgotten();
    void enterPressesTheFocusedButton();
    void promptNamesTheToken_data();
    void promptNamesTheToken();
};

namespace {

// The PIN field is found by the same object name the layout rows and the tab chain use.
QLineEdit* Field(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>("Password");
}

// Types text key by key, non-Latin characters too.
void Type(QWidget* widget, const QString& text)
{
    // Each event carries the character only as text, with Key_unknown as its key, so the field
    // inserts whatever character it is given.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace

void PasswordDialogTest::layout_data()
{
    AddControlColumns();
    // Worked: OK spans x 70 to 144 and Cancel spans 150 to 224, five pixels apart. Cancel's right
    // edge matches the field's, which runs from 8 to 224.
    QTest::newRow("Label1") << "Label1" << QRect(8, 9, 107, 15) << "Введіть ПІН-код:";
    QTest::newRow("Password") << "Password" << QRect(8, 27, 217, 23) << "";
    QTest::newRow("OKBtn") << "OKBtn" << QRect(70, 59, 75, 25) << "OK";
    QTest::newRow("CancelBtn") << "CancelBtn" << QRect(150, 59, 75, 25) << "Відміна";
}

void PasswordDialogTest::layout()
{
    PasswordDialog dialog;
    CompareControl(&dialog);
}

void PasswordDialogTest::dialogIsFixedWithCaption()
{
    PasswordDialog dialog;
    QCOMPARE(dialog.objectName(), QString("PasswordDlg"));
    QCOMPARE(dialog.windowTitle(), QString("ПІН-код пристрою"));
    // Equal minimum and maximum sizes hold the dialog at 233 by 93 pixels, so it cannot be
    // resized.
    QCOMPARE(dialog.minimumSize(), QSize(233, 93));
    QCOMPARE(dialog.maximumSize(), QSize(233, 93));
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(dialog.font().pointSize(), 9);
    // OK as the default button lets Enter confirm while the focus is still in the field.
    QVERIFY(dialog.findChild<QPushButton*>("OKBtn")->isDefault());
    QCOMPARE(ClippedTexts(&dialog), QStringList());
}

void PasswordDialogTest::tabOrder()
{
    PasswordDialog dialog;
    // Starting at the field, Tab moves to OK and then to Cancel.
    QCOMPARE(TabChain(Field(&dialog)), QStringList({"Password", "OKBtn", "CancelBtn"}));
}

// Each way of closing the dialog, with what was typed into it.
void PasswordDialogTest::ways_data()
{
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("closing");  // a key, or 0 for the close box
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("pin");
    const QString longPin(40, QChar('7'));
    // A field limited to maxLen characters takes no more; 0 means no limit, as the 40-character
    // row shows.
    QTest::newRow("Enter confirms") << 8 << "1234" << int(Qt::Key_Return) << true << "1234";
    QTest::newRow("keypad Enter confirms") << 8 << "1234" << int(Qt::Key_Enter) << true << "1234";
    QTest::newRow("maxLen 4 refuses a fifth") << 4 << "12345" << int(Qt::Key_Return) << true << "1234";
    QTest::newRow("maxLen 0 has no limit") << 0 << longPin << int(Qt::Key_Return) << true << longPin;
    // Confirming an empty field still returns true, with an empty PIN.
    QTest::newRow("empty field confirmed") << 4 << "" << int(Qt::Key_Return) << true << "";
    QTest::newRow("non-ASCII PIN") << 8 << "пін1" << int(Qt::Key_Return) << true << "пін1";
    // Esc and the close box both return false and leave the PIN empty, whatever was typed.
    QTest::newRow("Esc cancels") << 8 << "1234" << int(Qt::Key_Escape) << false << "";
    QTest::newRow("close box cancels") << 8 << "1234" << 0 << false << "";
}

void PasswordDialogTest::ways()
{
    QFETCH(int, maxLen);
    QFETCH(QString, typed);
    QFETCH(int, closing);
    QFETCH(bool, confirmed);
    QFETCH(QString, pin);
    // Off the screen's centre, so that centring over it shows.
    QWidget owner;
    // The owner is small and near the top left corner, so a dialog centred on the screen would
    // fail the centring check below.
    owner.setGeometry(40, 30, 283, 143);
    owner.show();
    PasswordDialog dialog(&owner);
    QWidget* focused = nullptr;
    QString shown;
    QRect where;
    OnNextModal<PasswordDialog>([&](PasswordDialog* d) {
        focused = d->focusWidget();
        where = d->geometry();
        Type(Field(d), typed);
        shown = Field(d)->displayText();
        // The closing key goes to the focused widget, the field, so Return and Enter must reach
        // the default OK button from there.
        if (closing)
            QTest::keyClick(d->focusWidget(), Qt::Key(closing));
        else
            d->close();
    });
    TPin typedPin;
    QCOMPARE(dialog.Execute(maxLen, typedPin), confirmed);
    QCOMPARE(focused, Field(&dialog));
    // Worked: maxLen 4 with "12345" typed gives four asterisks; maxLen 0 gives one per typed
    // character, 40 for the long PIN.
    QCOMPARE(shown, QString(qMin(typed.size(), maxLen ? maxLen : typed.size()), QChar('*')));
    // The dialog's centre must lie within 2 pixels, counted along x plus y, of the owner frame's
    // centre.
    QVERIFY((where.center() - owner.frameGeometry().center()).manhattanLength() <= 2);
    const std::string_view typedText = typedPin.Text();
    // The TPin's bytes are read back as UTF-8 and must give the typed text, Cyrillic letters
    // included.
    QCOMPARE(QString::fromUtf8(typedText.data(), static_cast<qsizetype>(typedText.size())), pin);
}

// A PIN once read is gone: from the dialog, and from its next opening.
void PasswordDialogTest::typedPinIsForgotten()
{
    PasswordDialog dialog;
    OnNextModal<PasswordDialog>([](PasswordDialog* d) {
        QTest::keyClicks(Field(d), "0000");
        QTest::keyClick(Field(d), Qt::Key_Return);
    });
    TPin pin;
    QVERIFY(dialog.Execute(8, pin));
    QCOMPARE(pin.Text(), std::string_view("0000"));
    QVERIFY(Field(&dialog)->text().isEmpty());

    Field(&dialog)->setText("9999");  // as if text had stayed behind
    QString atSecondOpening = "unset";
    OnNextModal<PasswordDialog>([&](PasswordDialog* d) {
        atSecondOpening = Field(d)->text();
        QTest::keyClick(Field(d), Qt::Key_Escape);
    });
    // Cancelling must clear the same TPin that still held "0000" from the first opening.
    QVERIFY(!dialog.Execute(8, pin));
    QVERIFY(pin.Empty());
    // The field is emptied when the dialog opens too, not only after a PIN is read.
    QCOMPARE(atSecondOpening, QString());
}

void PasswordDialogTest::enterPressesTheFocusedButton()
{
    PasswordDialog dialog;
    TPin pin;
    // One Tab from the field lands on OK and two land on Cancel; Return presses the focused button
    // even though OK is the default.
    for (const auto& [tabs, confirmed] : {std::pair{1, true}, std::pair{2, false}}) {
        OnNextModal<PasswordDialog>([tabs = tabs](PasswordDialog* d) {
            Type(Field(d), "1234");
            for (int i = 0; i < tabs; ++i)
                QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(dialog.Execute(8, pin), confirmed);
    }
}

// A token's label may be 32 characters long: the prompt shows it whole, with the closing quote
// and colon, the name on a line of its own when request and name do not fit on one; the
// dialog grows for the name, and back to its own size for a short one.
void PasswordDialogTest::promptNamesTheToken_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("oneLine");
    const QString longest = "Щедрик-Шевчишин Ярослав Жмуренко";
    // Checked so the first row really uses the longest label allowed; size counts UTF-16 units,
    // one per Cyrillic letter.
    QCOMPARE(longest.size(), 32);
    QTest::newRow("32 Cyrillic characters") << longest << false;
    // With no space to break at, the label must still go whole onto a line of its own.
    QTest::newRow("32 characters without a space") << QString(32, QChar(u'Ш')) << false;
    QTest::newRow("initials") << "Іваненко О.П." << false;
    QTest::newRow("quotes and an ampersand") << "ТОВ «Кредо» & Ко" << false;
    QTest::newRow("short") << "Оля" << true;
}

void PasswordDialogTest::promptNamesTheToken()
{
    QFETCH(QString, label);
    QFETCH(bool, oneLine);
    PasswordDialog dialog;
    auto* caption = dialog.findChild<QLabel*>("Label1");
    const QString prompt = "Введіть ПІН-код токена «" + label + "»:";
    // A long prompt first, so that the dialog is seen to shrink back to its own size.
    dialog.SetPrompt("Введіть ПІН-код токена «" + std::string(32, 'W') + "»:");
    dialog.SetPrompt(prompt.toStdString());
    QString shown;
    QStringList clipped;
    OnNextModal<PasswordDialog>([&](PasswordDialog* d) {
        shown = caption->text();
        clipped = ClippedTexts(d);
        QTest::keyClick(Field(d), Qt::Key_Escape);
    });
    TPin pin;
    QVERIFY(!dialog.Execute(8, pin));

    // A copy is taken because replace changes the string in place; the newline must stand where a
    // space was, with no character lost or added.
    QCOMPARE(QString(shown).replace('\n', ' '), prompt);
    QCOMPARE(clipped, QStringList());
    const QStringList lines = shown.split('\n');
    for (const QString& line : lines)
        QVERIFY2(caption->fontMetrics().horizontalAdvance(line) <= caption->width(), qPrintable(line));
    QCOMPARE(lines.size(), oneLine ? 1 : 2);
    if (!oneLine)
        QCOMPARE(lines.last(), "«" + label + "»:");
    const QRect field = Field(&dialog)->geometry();
    QCOMPARE(caption->geometry().left(), field.left());
    QCOMPARE(caption->geometry().right(), field.right());
    // The caption spans exactly the field's width and ends above it, however many lines it has.
    QVERIFY(caption->geometry().bottom() < field.top());
    for (auto* button : dialog.findChildren<QPushButton*>())
        QVERIFY(dialog.rect().contains(button->geometry()));
    // The size stays fixed after growing, because minimum and maximum move together.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    if (oneLine)
        QCOMPARE(dialog.size(), QSize(233, 93));
    else
        QVERIFY(dialog.height() > 93);
}

QTEST_MAIN(PasswordDialogTest)
#include "test_password_dialog.moc"
