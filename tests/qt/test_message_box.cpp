// SPDX-License-Identifier: Apache-2.0
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include "WindowDriver.h"
#include "app/View.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/PasswordDialog.h"
#include "ui/qt/QtView.h"

// Each test builds a MainWindow, a PasswordDialog owned by it and a QtView over both. It then
// hands OnNextModal a callback that reads the open QMessageBox and closes it by a button or a key,
// so the view's call can return its answer.
class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void flags_data();
    void flags();
    void textIsPlainWithLineBreaks();
    void detailsKeepTheIdentifierOnOneLine_data();
    void detailsKeepTheIdentifierOnOneLine();
    void extraButtonBesideOk();
};

// Each flag combination the logic can ask for, and each way out of the box.
void MessageBoxTest::flags_data()
{
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("pressed");  // NoButton: Esc
    QTest::addColumn<int>("answer");
    // Wrapped in StandardButtons so the value has the column's exact type, since QTest checks each
    // row's values against the declared column types and a bare QMessageBox::Ok is the
    // single-button enum.
    const auto ok = QMessageBox::StandardButtons(QMessageBox::Ok);
    const auto okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    const auto yesNo = QMessageBox::Yes | QMessageBox::No;
    QTest::newRow("information OK") << MbOk << QMessageBox::NoIcon << ok << QMessageBox::Ok << IdOk;
    QTest::newRow("error OK") << (MbOk | MbIconError) << QMessageBox::Critical << ok << QMessageBox::Ok << IdOk;
    QTest::newRow("warning OK") << (MbOk | MbIconWarning) << QMessageBox::Warning << ok << QMessageBox::Ok << IdOk;
    // Esc in a box with OK alone still answers IdOk, while Esc with OK and Cancel answers
    // IdCancel.
    QTest::newRow("OK box, Esc") << (MbOk | MbIconError) << QMessageBox::Critical << ok << QMessageBox::NoButton
                                 << IdOk;
    QTest::newRow("OK+Cancel, OK") << MbOkCancel << QMessageBox::NoIcon << okCancel << QMessageBox::Ok << IdOk;
    QTest::newRow("OK+Cancel, Cancel") << (MbOkCancel | MbIconWarning) << QMessageBox::Warning << okCancel
                                       << QMessageBox::Cancel << IdCancel;
    QTest::newRow("OK+Cancel, Esc") << (MbOkCancel | MbIconError) << QMessageBox::Critical << okCancel
                                    << QMessageBox::NoButton << IdCancel;
    QTest::newRow("Yes+No, Yes") << MbYesNo << QMessageBox::NoIcon << yesNo << QMessageBox::Yes << IdYes;
    QTest::newRow("Yes+No, No") << (MbYesNo | MbIconWarning) << QMessageBox::Warning << yesNo << QMessageBox::No
                                << IdNo;
}

void MessageBoxTest::flags()
{
    QFETCH(unsigned, flags);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, pressed);
    QFETCH(int, answer);
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    // Shown so the box has a visible owner to be modal over; the callback checks that the owner is
    // this window.
    window.show();

    // Value-initialised, so the comparisons below are defined and fail plainly if the callback
    // never runs.
    QMessageBox::Icon shownIcon{};
    QMessageBox::StandardButtons shownButtons;
    QString caption;
    QWidget* owner = nullptr;
    bool ownerBlocked = false;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        shownIcon = box->icon();
        shownButtons = box->standardButtons();
        caption = box->windowTitle();
        owner = box->parentWidget();
        // True only while the box is the application's active modal widget and is modal itself, so
        // the window behind it takes no input.
        ownerBlocked = QApplication::activeModalWidget() == box && box->isModal();
        // NoButton in the data means leaving by Esc; any other value is clicked, so each row's
        // pressed button must be among its buttons.
        if (pressed == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(pressed)->click();
    });
    QCOMPARE(view.ShowMessageBox("Текст", "Запис сертифікатів", flags, ""), answer);
    QCOMPARE(shownIcon, icon);
    QCOMPARE(shownButtons, buttons);
    QCOMPARE(caption, QString("Запис сертифікатів"));
    QCOMPARE(owner, &window);
    QVERIFY(ownerBlocked);
}

// CR LF breaks lines, and text that looks like markup is shown as it is.
void MessageBoxTest::textIsPlainWithLineBreaks()
{
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    QString text;
    // Starts as AutoText, so the comparison shows the box really switched to plain text.
    Qt::TextFormat format = Qt::AutoText;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    // Only an icon flag is passed, yet the callback clicks OK: a box given no button flag is
    // expected to offer OK.
    view.ShowMessageBox("Не вдається завантажити бібліотеку PKCS#11\r\n<b>/tmp/x.so</b>", "c", MbIconError, "");
    // The CR LF pair becomes a single LF, and the bold tags stay as characters because the format
    // is plain text.
    QCOMPARE(text, QString("Не вдається завантажити бібліотеку PKCS#11\n<b>/tmp/x.so</b>"));
    QCOMPARE(format, Qt::PlainText);
}

namespace {
const QString Id = QStringLiteral("3f1c0a9be4d27788a1c2e3f405162738495a6b7c");  // 20 bytes, as SHA-1 gives

// The visual lines the text edit shows for one paragraph.
QStringList ShownLines(const QTextBlock& block)
{
    QStringList lines;
    QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i)
        lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    return lines;
}
}  // namespace

// The certificates written are listed under "Details", one a line: a line that fits the screen
// stays whole, a longer one wraps between words, and a CKA_ID is never cut.
void MessageBoxTest::detailsKeepTheIdentifierOnOneLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("wholeLine");
    QTest::newRow("written certificate") << "«Ключ підпису»: «Бухгалтерія», дійсний до 2027-12-17, CKA_ID " + Id
                                         << true;
    // Twelve repeats of the label words push the line past any screen width, so it must wrap; only
    // the rules about words and the identifier are checked.
    QTest::newRow("label longer than the screen") << QString("«%1»: «Бухгалтерія», дійсний до 2027-12-17, CKA_ID %2")
                                                         .arg(QString("довга назва ключа ").repeated(12), Id)
                                                  << false;
}

void MessageBoxTest::detailsKeepTheIdentifierOnOneLine()
{
    QFETCH(QString, line);
    QFETCH(bool, wholeLine);
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    QStringList shown;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        // The ActionRole button toggles the details; OK has another role and is not clicked here.
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                button->click();  // "Show Details..."
        // Gives the event loop time to show the details pane and lay out its text before the lines
        // are read.
        QTest::qWait(50);
        auto* details = box->findChild<QTextEdit*>();
        if (details && details->isVisible())
            shown = ShownLines(details->document()->findBlockByNumber(1));
        box->button(QMessageBox::Ok)->click();
    });
    view.ShowMessageBox("Сертифікатів записано: 2", "Запис сертифікатів", MbOk,
                        "«Ключ 1»: «Іван», дійсний до 2027-01-01, CKA_ID 01\r\n" + line.toStdString());
    // An empty list means the details pane was never found visible, so the checks below would
    // prove nothing.
    QVERIFY(!shown.isEmpty());
    if (wholeLine)
        QCOMPARE(shown, QStringList{line});
    QVERIFY2(std::any_of(shown.begin(), shown.end(), [](const QString& l) { return l.contains(Id); }),
             qPrintable(shown.join(" | ")));
    // Every visual line except the last must end with a space, so each break falls between words
    // and none falls inside the 40-character identifier.
    for (qsizetype i = 0; i + 1 < shown.size(); ++i)
        QVERIFY2(shown[i].endsWith(' '), qPrintable("broken inside a word: " + shown[i]));
}

// The further button answers IdExtra; OK and Esc answer as in a box without it.
void MessageBoxTest::extraButtonBesideOk()
{
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    // Key_unknown marks the case where the extra button is clicked; the other two keys go to the
    // box itself.
    for (const auto& [key, answer] :
         {std::pair{Qt::Key_unknown, IdExtra}, {Qt::Key_Escape, IdOk}, {Qt::Key_Return, IdOk}}) {
        QString label;
        OnNextModal<QMessageBox>([&, key = key](QMessageBox* box) {
            // Found by object name; its text must be the fourth argument of
            // ShowMessageBoxWithButton.
            auto* extra = box->findChild<QPushButton*>("ExtraButton");
            label = extra->text();
            if (key == Qt::Key_unknown)
                extra->click();
            else
                QTest::keyClick(box, key);
        });
        // Return answering IdOk shows that OK, not the extra button, stays the default button.
        QCOMPARE(view.ShowMessageBoxWithButton("Текст", "c", MbOk | MbIconError, "Вказати модуль…"), answer);
        QCOMPARE(label, QString("Вказати модуль…"));
    }
}

QTEST_MAIN(MessageBoxTest)
#include "test_message_box.moc"
