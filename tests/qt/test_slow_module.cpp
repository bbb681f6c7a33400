// SPDX-License-Identifier: Apache-2.0
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "TestToken.h"
#include "WindowDriver.h"
#include "ui/qt/QtFrontEnd.h"

// The window with a module as slow as a card (the fault module's delay before each call of
// SoftHSM2): the window's thread never waits on the token. The module stays loaded once a
// run has loaded it, so each case runs in a process of its own (see CMakeLists.txt).
class SlowModuleTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void windowAnswersAndShowsProgress();
    void stopDuringWriteEndsAfterThePair_data();
    void stopDuringWriteEndsAfterThePair();
    void windowShowsBeforeTheModuleStarts();
    void cleanup();

private:
    // A token with three pairs whose renewals lie in its folder.
    void MakeThreeRenewals();
    std::vector<std::string> RunArgs() const;

    std::unique_ptr<TTestToken> FToken;
};

namespace {

constexpr const char* Labels[] = {"pair1", "pair2", "pair3"};

QWidget* WindowChild(QWidget* window, const char* name)
{
    return window->findChild<QWidget*>(QString::fromLatin1(name));
}

// Every call of the module waits a tenth of a second, as on a card.
void CardSpeed()
{
    qputenv("P11FAULT", "delay:100000");
}

// Calls watch every 10 ms on the window's thread, from the start to the end of the test.
class TWindowTimer {
public:
    explicit TWindowTimer(std::function<void()> watch)
    {
        QObject::connect(&FTimer, &QTimer::timeout, std::move(watch));
        FTimer.start(10);
    }

private:
    QTimer FTimer;
};

// The pairs of the token by label: the key identifiers of their certificate, public and
// private key, as pkcs11-tool lists them.
std::map<std::string, std::map<std::string, std::string>> PairsByLabel(const std::vector<std::string>& objects)
{
    std::map<std::string, std::map<std::string, std::string>> pairs;
    for (const std::string& line : objects) {
        std::istringstream words(line);
        std::string type, id, label;
        words >> type >> id >> label;
        pairs[label][type] = id;
    }
    return pairs;
}

}  // namespace

void SlowModuleTest::init()
{
    FToken = std::make_unique<TTestToken>();
}

void SlowModuleTest::cleanup()
{
    FToken.reset();
    qunsetenv("P11FAULT");
}

void SlowModuleTest::MakeThreeRenewals()
{
    for (std::size_t i = 0; i < std::size(Labels); ++i) {
        FToken->AddKeyWithOldCert("ec256", Labels[i], "0" + std::to_string(i + 1));
        FToken->Issue(Labels[i], FToken->Folder() + "/" + Labels[i] + ".cer", 400);
    }
}

std::vector<std::string> SlowModuleTest::RunArgs() const
{
    return {"tokencert", "/m", TOKENCERT_FAULT_MODULE, "/f", FToken->Folder(), "/p", TTokenFolder::Pin, "/a", "/q"};
}

// During an unattended run a timer of the window's thread keeps its turns, and the window
// shows how many certificates are written and the key in hand.
void SlowModuleTest::windowAnswersAndShowsProgress()
{
    MakeThreeRenewals();
    CardSpeed();
    int turnsDuringWrites = 0;
    QStringList progress;
    std::set<QString> keysShown;
    const TWindowTimer timer([&] {
        QWidget* window = MainWindowShown();
        if (!window)
            return;
        auto* bar = static_cast<QProgressBar*>(WindowChild(window, "PbWrite"));
        if (!bar->isVisible())
            return;
        ++turnsDuringWrites;
        if (progress.isEmpty() || progress.last() != bar->text())
            progress << bar->text();
        keysShown.insert(static_cast<QLabel*>(WindowChild(window, "LbKey"))->text());
    });
    QCOMPARE(RunMainWindow(RunArgs()), 0);
    QCOMPARE(progress, QStringList({"Записано 0 з 3", "Записано 1 з 3", "Записано 2 з 3", "Записано 3 з 3"}));
    for (const char* label : Labels)
        QVERIFY2(keysShown.count(QString::fromLatin1(label)), label);
    // Each pair takes several calls of a tenth of a second: a blocked thread would have seen
    // none of the writes.
    QVERIFY2(turnsDuringWrites > 20, qPrintable(QString::number(turnsDuringWrites)));
}

// Closing the window, or SIGTERM, while the certificates are written: the stop waits for the
// pair in hand, the rest is left as it was, and the program ends as a stopped run does.
void SlowModuleTest::stopDuringWriteEndsAfterThePair_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("window closed") << QByteArray("delay:100000") << true;
    // The signal comes from the module before the second write call, on no particular thread.
    QTest::newRow("SIGTERM") << QByteArray("delay:100000,signal:15@2") << false;
}

void SlowModuleTest::stopDuringWriteEndsAfterThePair()
{
    QFETCH(QByteArray, faults);
    QFETCH(bool, closeWindow);
    MakeThreeRenewals();
    const std::vector<std::string> before = FToken->Objects();
    qputenv("P11FAULT", faults);
    bool closeAsked = false, shownAfterClose = false;
    const TWindowTimer timer([&] {
        QWidget* window = MainWindowShown();
        if (!window || !closeWindow)
            return;
        auto* bar = static_cast<QProgressBar*>(WindowChild(window, "PbWrite"));
        if (closeAsked) {
            shownAfterClose = true;
            return;
        }
        if (bar->isVisible() && bar->value() == 1) {
            closeAsked = true;
            window->close();
        }
    });
    QCOMPARE(RunMainWindow(RunArgs()), 1);
    if (closeWindow) {
        QVERIFY(closeAsked);
        QVERIFY2(shownAfterClose, "the window stays until the pair in hand is done");
    }
    const auto pairs = PairsByLabel(FToken->Objects());
    const auto old = PairsByLabel(before);
    int renewed = 0;
    for (const char* label : Labels) {
        const auto& pair = pairs.at(label);
        QCOMPARE(pair.size(), std::size_t{3});
        // Whole: certificate and keys under one identifier, the new one or the old.
        QCOMPARE(pair.at("cert"), pair.at("privkey"));
        QCOMPARE(pair.at("pubkey"), pair.at("privkey"));
        renewed += pair != old.at(label) ? 1 : 0;
    }
    QVERIFY2(renewed >= 1 && renewed < 3, qPrintable(QString::number(renewed)));
}

// A module slow to start: the window is on the screen, its list empty and its controls off,
// before the module answers; the list fills when it does.
void SlowModuleTest::windowShowsBeforeTheModuleStarts()
{
    FToken->AddKeyWithOldCert("ec256", Labels[0], "01");
    qputenv("P11FAULT", "delay:C_Initialize=1000000");
    std::optional<int> tokensAtFirstSight;
    std::optional<bool> controlsOnAtFirstSight;
    int tokensLater = -1;
    const TWindowTimer timer([&] {
        QWidget* window = MainWindowShown();
        if (!window)
            return;
        auto* tokens = static_cast<QComboBox*>(WindowChild(window, "CbToken"));
        if (!tokensAtFirstSight) {
            tokensAtFirstSight = tokens->count();
            controlsOnAtFirstSight = tokens->isEnabled();
        } else if (WindowIdle(window)) {
            tokensLater = tokens->count();
            window->close();
        }
    });
    QCOMPARE(RunMainWindow({"tokencert", "/m", TOKENCERT_FAULT_MODULE}), 0);
    QCOMPARE(tokensAtFirstSight, std::optional(0));
    QCOMPARE(controlsOnAtFirstSight, std::optional(false));
    QCOMPARE(tokensLater, 1);
}

QTEST_MAIN(SlowModuleTest)
#include "test_slow_module.moc"
