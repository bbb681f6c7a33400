// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/QtWindowThread.h"

#include <QCoreApplication>
#include <QThread>

void TQtWindowThread::ServeUntil(const std::function<bool()>& done)
{
    // Sleeps in the event loop until an event comes, then rechecks done; WakeUp's empty queued
    // call ends such a wait.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TQtWindowThread::WakeUp()
{
    QMetaObject::invokeMethod(
        &FContext, [] {}, Qt::QueuedConnection);
}

bool TQtWindowThread::OnWindowThread() const
{
    return QThread::currentThread() == FContext.thread();
}

void TQtWindowThread::Send(const std::function<void()>& fn)
{
    // Runs fn on FContext's thread and blocks until it returns; calling this from that same thread
    // would deadlock.
    QMetaObject::invokeMethod(&FContext, fn, Qt::BlockingQueuedConnection);
}
