// SPDX-License-Identifier: Apache-2.0
#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/FormWorker.h"
#include "ui/qt/QtWindowThread.h"

// The Qt window's thread as other threads reach it, and the handlers' worker over it.
class WindowThreadTest : public QObject {
    Q_OBJECT

private slots:
    void callRunsOnTheWindowsThreadAndCarriesItsError();
    void workerRunsJobsInOrderAndTicksWhenIdle();
    void stopAnswersTheCallInHand();
};

void WindowThreadTest::callRunsOnTheWindowsThreadAndCarriesItsError()
{
    TQtWindowThread window;
    QThread* const windowThread = QThread::currentThread();
    QThread* ranOn = nullptr;
    std::string error;
    std::atomic<bool> done = false;
    std::thread other([&] {
        ranOn = window.Ask([] { return QThread::currentThread(); });
        try {
            window.Call([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        done = true;
        window.WakeUp();
    });
    window.ServeUntil([&] { return done.load(); });
    other.join();
    QCOMPARE(ranOn, windowThread);
    QCOMPARE(error, std::string("refused"));
    // On the window's thread itself the call runs at once, with no event loop turning.
    bool ranAtOnce = false;
    window.Call([&] { ranAtOnce = true; });
    QVERIFY(ranAtOnce);
}

void WindowThreadTest::workerRunsJobsInOrderAndTicksWhenIdle()
{
    TQtWindowThread window;
    std::vector<int> order;
    std::atomic<int> ticks = 0;
    {
        TFormWorker worker(
            window, [&] { ++ticks; }, std::chrono::milliseconds(10));
        for (int job = 1; job <= 3; ++job)
            worker.Post([&, job] { window.Call([&] { order.push_back(job); }); });
        QTRY_VERIFY(ticks >= 3);
        worker.Stop();
    }
    QCOMPARE(order, (std::vector<int>{1, 2, 3}));
}

// A stop while the worker waits for the window's thread: that call is answered and the
// worker ends, rather than both waiting for each other.
void WindowThreadTest::stopAnswersTheCallInHand()
{
    TQtWindowThread window;
    std::atomic<bool> calling = false;
    bool answered = false;
    TFormWorker worker(
        window, [] {}, std::chrono::hours(1));
    worker.Post([&] {
        calling = true;
        window.Call([&] { answered = true; });
    });
    while (!calling)
        std::this_thread::yield();
    worker.Stop();
    QVERIFY(answered);
}

QTEST_MAIN(WindowThreadTest)
#include "test_window_thread.moc"
