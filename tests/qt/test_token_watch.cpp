// SPDX-License-Identifier: Apache-2.0
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "TestToken.h"
#include "WindowDriver.h"
#include "ui/qt/QtFrontEnd.h"

// The window started with no token in the reader: it says so in place of the list and waits;
// the token plugged in (the fault module's token present while a file exists) is listed by the
// idle ticks and the button can be pressed.
class TokenWatchTest : public QObject {
    Q_OBJECT

private slots:
    void waitsForTheTokenPluggedIn();
};

void TokenWatchTest::waitsForTheTokenPluggedIn()
{
    TTestToken token;
    TTempDir temp;
    const std::string plugged = temp.File("plugged").string();
    qputenv("P11FAULT", QByteArray::fromStdString("present:0=" + plugged + ",slotevents"));
    bool pluggedIn = false, waited = false, listed = false;
    // Looks at the window every 10 ms: first for the text in place of the list, then, the token
    // plugged in, for the list.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* window = MainWindowShown();
        if (!window)
            return;
        auto* list = window->findChild<QComboBox*>(QStringLiteral("CbToken"));
        auto* text = window->findChild<QLabel*>(QStringLiteral("LbNoTokens"));
        auto* button = window->findChild<QPushButton*>(QStringLiteral("BtUpdate"));
        if (!pluggedIn && text->isVisible() && WindowIdle(window)) {
            pluggedIn = true;
            // The text goes on to name the module that shows no token.
            waited = !list->isVisible() && !button->isEnabled() &&
                text->text().startsWith(
                    QStringLiteral("Немає підключених токенів або карт\nПідключіть пристрій і повторіть операцію\n")) &&
                text->text().contains(QStringLiteral(TOKENCERT_FAULT_MODULE));
            std::ofstream{plugged};
        } else if (pluggedIn && list->count() == 1 && button->isEnabled()) {
            watch.stop();
            listed = list->isVisible() && !text->isVisible() && list->currentIndex() == 0 &&
                list->currentText().startsWith(QStringLiteral("tokencert ("));
            window->close();
        }
    });
    watch.start(10);
    QCOMPARE(RunMainWindow({"tokencert", "/m", TOKENCERT_FAULT_MODULE}), 0);
    QVERIFY(waited);
    QVERIFY(listed);
    qunsetenv("P11FAULT");
}

QTEST_MAIN(TokenWatchTest)
#include "test_token_watch.moc"
