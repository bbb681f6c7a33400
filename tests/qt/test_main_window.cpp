// SPDX-License-Identifier: Apache-2.0
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "WidgetChecks.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/PasswordDialog.h"
#include "ui/qt/QtView.h"

// Builds MainWindow on its own, or with a QtView over it and a PasswordDialog, then checks the
// layout, the fixed size, the focus order and how each view call shows up in the widgets.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlGeometry_data();
    void controlGeometry();
    void windowIsFixedWithCaption();
    void textsFit();
    void tabOrder();
    void moduleButtonOnlyWhenOffered();
    void tokenListKeepsSlotsAndSelection();
    void everyTokenEntryStandsAboveTheTokens();
    void folderTextRoundTripsUtf8();
    void autoStartWaitsForPaint();
    void busyCursorIsOneOverride();
    void enterPressesTheFocusedButton();
    void progressStandsInTheButtonsPlaceWhileTheControlsAreOff();
    void bothWindowsShowTheProgramIcon();
};

void MainWindowTest::controlGeometry_data()
{
    AddControlColumns();
    // Each row gives an object name, the exact geometry in pixels and the text. The two rows with
    // an empty text are the token list and the folder edit, which start empty.
    QTest::newRow("Label1") << "Label1" << QRect(8, 8, 58, 13) << "Пристрій:";
    QTest::newRow("CbToken") << "CbToken" << QRect(8, 22, 265, 21) << "";
    QTest::newRow("Label2") << "Label2" << QRect(8, 48, 142, 13) << "Папка з сертифікатами:";
    QTest::newRow("EdDirName") << "EdDirName" << QRect(8, 62, 225, 21) << "";
    QTest::newRow("BtFolder") << "BtFolder" << QRect(240, 62, 32, 20) << "...";
    QTest::newRow("BtUpdate") << "BtUpdate" << QRect(8, 96, 265, 33) << "Записати сертифікати";
    QTest::newRow("BtModule") << "BtModule" << QRect(150, 2, 123, 19) << "Вказати модуль…";
}

// A new window is built for each data row; CompareControl fetches the row's values itself.
void MainWindowTest::controlGeometry()
{
    MainWindow window;
    CompareControl(&window);
}

void MainWindowTest::windowIsFixedWithCaption()
{
    MainWindow window;
    QCOMPARE(window.objectName(), QString("Form1"));
    QCOMPARE(window.windowTitle(), QString("Запис сертифікатів"));
    // Equal minimum and maximum sizes fix the window. Its width, 283, is the controls' right edge,
    // 8 + 265 = 273, plus 10.
    QCOMPARE(window.minimumSize(), QSize(283, 143));
    QCOMPARE(window.maximumSize(), QSize(283, 143));
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(window.font().pointSize(), 8);
    QVERIFY(!window.TokenList()->isEditable());
}

// Every label and button shows its whole text in the platform's font.
void MainWindowTest::textsFit()
{
    MainWindow window;
    // An empty list means that no label or button cuts its text.
    QCOMPARE(ClippedTexts(&window), QStringList());
}

void MainWindowTest::tabOrder()
{
    MainWindow window;
    // TabChain goes by focus policy, not by visibility, so BtModule is listed even though it is
    // hidden by default. The labels take no Tab focus and do not appear.
    QCOMPARE(TabChain(window.TokenList()), QStringList({"CbToken", "EdDirName", "BtFolder", "BtUpdate", "BtModule"}));
}

// The module button shows only beside the no-token text.
void MainWindowTest::moduleButtonOnlyWhenOffered()
{
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    window.show();
    // Even after show() the module button stays hidden until the view offers the picker.
    QVERIFY(!window.ModuleButton()->isVisible());
    view.OfferModulePicker(true);
    QVERIFY(window.ModuleButton()->isVisible());
    view.OfferModulePicker(false);
    QVERIFY(!window.ModuleButton()->isVisible());
}

void MainWindowTest::tokenListKeepsSlotsAndSelection()
{
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    view.AddToken("Токен А", 3);
    view.AddToken("Token B", 0);
    QCOMPARE(view.TokenCount(), 2);
    QCOMPARE(view.SelectedToken(), -1);  // nothing is chosen until the logic chooses
    view.SelectToken(1);
    QCOMPARE(view.SelectedToken(), 1);
    // TokenSlot gives back the slot number passed to AddToken, 3 and 0, whatever its position in
    // the list.
    QCOMPARE(view.TokenSlot(0), 3);
    QCOMPARE(view.TokenSlot(1), 0);
    QCOMPARE(window.TokenList()->itemText(0), QString("Токен А"));
}

// The entry for a run over every token is shown and selected on top; the logic's positions
// still count the tokens alone, and -1 selects the entry again.
void MainWindowTest::everyTokenEntryStandsAboveTheTokens()
{
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    QVERIFY(!view.EveryTokenChosen());
    view.AddToken("Токен А", 3);
    view.AddToken("Token B", 0);
    view.SelectToken(0);
    // Added after the tokens, the entry still goes to index 0 and takes the selection away from
    // token 0.
    view.AddEveryTokenEntry("усі токени (2)");

    QComboBox* list = window.TokenList();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(0), QString("усі токени (2)"));
    QCOMPARE(list->currentText(), QString("усі токени (2)"));
    QVERIFY(view.EveryTokenChosen());
    // The view's positions skip the entry: -1 stands for it, and TokenCount stays at 2 while the
    // list holds 3 items.
    QCOMPARE(view.SelectedToken(), -1);
    QCOMPARE(view.TokenCount(), 2);
    QCOMPARE(view.TokenSlot(0), 3);
    QCOMPARE(view.TokenSlot(1), 0);

    view.SelectToken(1);
    QCOMPARE(list->currentText(), QString("Token B"));
    QCOMPARE(view.SelectedToken(), 1);
    QVERIFY(!view.EveryTokenChosen());
    // List index 1 is token 0, because the entry sits at index 0.
    list->setCurrentIndex(1);  // the person picks a token
    QCOMPARE(view.SelectedToken(), 0);
    view.SelectToken(-1);
    QVERIFY(view.EveryTokenChosen());

    // Named anew, it stays one entry.
    view.AddEveryTokenEntry("усі токени (3)");
    // A second call renames the entry in place: the count stays 3 and only the text at index 0
    // changes.
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(0), QString("усі токени (3)"));
}

void MainWindowTest::folderTextRoundTripsUtf8()
{
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    QVERIFY(view.FolderText().empty());
    // The non-ASCII name checks the conversion between a UTF-8 std::string and the edit's QString
    // in both directions.
    const std::string folder = "/home/user/Сертифікати 2024";
    view.SetFolderText(folder);
    QCOMPARE(window.FolderEdit()->text(), QString("/home/user/Сертифікати 2024"));
    QCOMPARE(view.FolderText(), folder);
}

// The start-up check is queued, and runs only once the window is on the screen and drawn.
void MainWindowTest::autoStartWaitsForPaint()
{
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    // paints counts the window's Paint events; paintsBeforeStart holds that count when autoStart
    // fires and stays -1 until then.
    int paints = 0;
    int paintsBeforeStart = -1;
    struct TPaintCounter : QObject {
        int& count;
        explicit TPaintCounter(int& c) : count(c) { }
        // Returning false passes each event on, so counting does not stop the window from
        // painting.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } counter(paints);
    window.installEventFilter(&counter);
    QObject::connect(&window, &MainWindow::autoStart, [&] { paintsBeforeStart = paints; });

    view.PostAutoStart();
    // The 50 ms wait lets queued events run. A hidden window gets no paint, so autoStart must not
    // have fired.
    QTest::qWait(50);
    QCOMPARE(paintsBeforeStart, -1);  // hidden: not yet

    window.show();
    QVERIFY(QTest::qWaitFor([&] { return paintsBeforeStart != -1; }));
    QVERIFY(paintsBeforeStart >= 1);

    // Once painted, a further post is still queued rather than called at once.
    paintsBeforeStart = -1;
    view.PostAutoStart();
    // It is checked right after the post, with no events processed, so a direct call would already
    // have set the value.
    QCOMPARE(paintsBeforeStart, -1);
    QVERIFY(QTest::qWaitFor([&] { return paintsBeforeStart != -1; }));
}

void MainWindowTest::busyCursorIsOneOverride()
{
    MainWindow window;
    PasswordDialog dialog(&window);
    {
        QtView view(window, dialog);
        // Two busy calls followed by a single default call must leave no override cursor, so the
        // view pushes the cursor only once and pops it only once.
        view.SetScreenCursor(crHourGlass);
        view.SetScreenCursor(crHourGlass);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        view.SetScreenCursor(crDefault);
        QVERIFY(!QApplication::overrideCursor());
        view.SetScreenCursor(crDefault);
        QVERIFY(!QApplication::overrideCursor());
        // The cursor is left busy on purpose, so that the check after the block tests the view's
        // destructor.
        view.SetScreenCursor(crHourGlass);
    }
    QVERIFY(!QApplication::overrideCursor());  // a view going away leaves no busy cursor behind
}

void MainWindowTest::enterPressesTheFocusedButton()
{
    MainWindow window;
    window.show();
    // Key events reach the buttons only once the window is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int folder = 0, update = 0;
    connect(window.FolderButton(), &QPushButton::clicked, [&] { ++folder; });
    connect(window.UpdateButton(), &QPushButton::clicked, [&] { ++update; });
    window.FolderButton()->setFocus();
    // Return on one button and Enter on the other cover both keys; each button must click exactly
    // once.
    QTest::keyClick(window.FolderButton(), Qt::Key_Return);
    window.UpdateButton()->setFocus();
    QTest::keyClick(window.UpdateButton(), Qt::Key_Enter);
    QCOMPARE(folder, 1);
    QCOMPARE(update, 1);
}

// While a handler works the controls are off and the writes' progress takes the update
// button's place; turned on again, the button is back and so is the focus.
void MainWindowTest::progressStandsInTheButtonsPlaceWhileTheControlsAreOff()
{
    MainWindow window;
    PasswordDialog dialog(&window);
    QtView view(window, dialog);
    window.show();
    // Restoring the focus needs an active window. FolderEdit gets the focus before the controls go
    // off and is expected to have it again at the end.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.FolderEdit()->setFocus();
    view.SetControlsEnabled(false);
    for (QWidget* control : std::initializer_list<QWidget*>{window.TokenList(), window.FolderEdit(),
                                                            window.FolderButton(), window.UpdateButton()})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    // The arguments are 2 written, 20 in all and the key's name; they give the text "Записано 2 з
    // 20", value 2 and maximum 20.
    view.WriteProgress(2, 20, "Іваненко О.П. 2027");
    QVERIFY(window.Progress()->isVisible());
    QVERIFY(!window.UpdateButton()->isVisible());
    QCOMPARE(window.Progress()->text(), QString("Записано 2 з 20"));
    QCOMPARE(window.Progress()->value(), 2);
    QCOMPARE(window.Progress()->maximum(), 20);
    QCOMPARE(window.KeyInHand()->text(), QString("Іваненко О.П. 2027"));
    view.SetControlsEnabled(true);
    QVERIFY(!window.Progress()->isVisible());
    QVERIFY(!window.KeyInHand()->isVisible());
    QVERIFY(window.UpdateButton()->isVisible() && window.UpdateButton()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), window.FolderEdit());
}

// The title bar and the task bar show the program's icon at their sizes, also on a PIN dialog
// that has no main window to take it from.
void MainWindowTest::bothWindowsShowTheProgramIcon()
{
    MainWindow window;
    PasswordDialog ownedDialog(&window);
    PasswordDialog loneDialog;
    // loneDialog has no parent, so its icon cannot come from the main window. Each window must
    // carry the 16, 32 and 48 pixel sizes.
    for (QWidget* shown : std::initializer_list<QWidget*>{&window, &ownedDialog, &loneDialog}) {
        const QIcon icon = shown->windowIcon();
        QVERIFY2(!icon.isNull(), qPrintable(shown->objectName()));
        for (int size : {16, 32, 48})
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                     qPrintable(shown->objectName() + " at " + QString::number(size)));
    }
}

// QTEST_MAIN creates the application object and runs the private slots in the order they are
// declared.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
