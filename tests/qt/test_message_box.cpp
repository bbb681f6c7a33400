#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "WindowDriver.h"
#include "app/View.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/PasswordDialog.h"
#include "ui/qt/QtView.h"

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void flags_data();
    void flags();
    void textIsPlainWithLineBreaks();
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
    const auto ok = QMessageBox::StandardButtons(QMessageBox::Ok);
    const auto okCancel = QMessageBox::Ok | QMessageBox::Cancel;
    const auto yesNo = QMessageBox::Yes | QMessageBox::No;
    QTest::newRow("information OK") << MbOk << QMessageBox::NoIcon << ok << QMessageBox::Ok << IdOk;
    QTest::newRow("error OK") << (MbOk | MbIconError) << QMessageBox::Critical << ok << QMessageBox::Ok << IdOk;
    QTest::newRow("warning OK") << (MbOk | MbIconWarning) << QMessageBox::Warning << ok << QMessageBox::Ok << IdOk;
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
    window.show();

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
        ownerBlocked = QApplication::activeModalWidget() == box && box->isModal();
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
    Qt::TextFormat format = Qt::AutoText;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    view.ShowMessageBox("Не вдається завантажити бібліотеку PKCS#11\r\n<b>/tmp/x.so</b>", "c", MbIconError, "");
    QCOMPARE(text, QString("Не вдається завантажити бібліотеку PKCS#11\n<b>/tmp/x.so</b>"));
    QCOMPARE(format, Qt::PlainText);
}

// The further button answers IdExtra; OK and Esc answer as in a box without it.
void MessageBoxTest::extraButtonBesideOk()
{
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    for (const auto& [key, answer] : {std::pair{Qt::Key_unknown, IdExtra}, {Qt::Key_Escape, IdOk}, {Qt::Key_Return, IdOk}}) {
        QString label;
        OnNextModal<QMessageBox>([&, key = key](QMessageBox* box) {
            auto* extra = box->findChild<QPushButton*>("ExtraButton");
            label = extra->text();
            if (key == Qt::Key_unknown)
                extra->click();
            else
                QTest::keyClick(box, key);
        });
        QCOMPARE(view.ShowMessageBoxWithButton("Текст", "c", MbOk | MbIconError, "Вказати модуль…"), answer);
        QCOMPARE(label, QString("Вказати модуль…"));
    }
}

QTEST_MAIN(MessageBoxTest)
#include "test_message_box.moc"
