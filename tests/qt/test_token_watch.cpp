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
    bool waited = false, listed = false;
    WhenWindowReady([&](QWidget* window) {
        auto* list = window->findChild<QComboBox*>(QStringLiteral("CbToken"));
        auto* text = window->findChild<QLabel*>(QStringLiteral("LbNoTokens"));
        auto* button = window->findChild<QPushButton*>(QStringLiteral("BtUpdate"));
        waited = text->isVisible() && !list->isVisible() && !button->isEnabled() &&
            text->text() ==
                QStringLiteral("Немає підключених токенів або карт\nПідключіть пристрій і повторіть операцію");
        std::ofstream{plugged};
        auto* poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, [&, window, list, text, button, poll] {
            if (list->count() != 1 || !button->isEnabled())
                return;
            poll->stop();
            listed = list->isVisible() && !text->isVisible() && list->currentIndex() == 0 &&
                list->currentText().startsWith(QStringLiteral("tokencert ("));
            window->close();
        });
        poll->start(10);
    });
    QCOMPARE(RunMainWindow({"tokencert", "/m", TOKENCERT_FAULT_MODULE}), 0);
    QVERIFY(waited);
    QVERIFY(listed);
    qunsetenv("P11FAULT");
}

QTEST_MAIN(TokenWatchTest)
#include "test_token_watch.moc"
