// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <QObject>

#include "app/WindowThread.h"

// The Qt window's thread: a blocking queued call to an object that lives there. Made on that thread.
class TQtWindowThread : public TWindowThread {
public:
    void ServeUntil(const std::function<bool()>& done) override;
    void WakeUp() override;

protected:
    bool OnWindowThread() const override;
    void Send(const std::function<void()>& fn) override;

private:
    QObject FContext;
};
