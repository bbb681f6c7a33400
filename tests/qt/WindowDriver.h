// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

// Drives windows from timers: a modal dialog's exec() returns only when something inside its
// own event loop closes it.

// Runs action on the next visible modal widget of type Dialog once it is open; the wait ends
// with owner where no such widget may come.
template <class Dialog, class Action>
void OnNextModal(Action action, QObject* owner = nullptr)
{
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action(dialog);
    });
    poll->start(10);
}

// The main window Form1 when it is on the screen.
inline QWidget* MainWindowShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("Form1") && widget->isVisible())
            return widget;
    return nullptr;
}

// Whether the main window's handlers are done: its controls are enabled again.
inline bool WindowIdle(QWidget* window)
{
    return window->findChild<QWidget*>(QStringLiteral("CbToken"))->isEnabled();
}

// Runs action once the main window is up and its start-up check has had its turn.
template <class Action>
void WhenWindowReady(Action action)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        QWidget* window = MainWindowShown();
        if (!window || QApplication::activeModalWidget() || !WindowIdle(window))
            return;
        poll->stop();
        poll->deleteLater();
        QTest::qWait(50);
        action(window);
    });
    poll->start(10);
}
