// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <windows.h>

#include "app/WindowThread.h"

// The Win32 window's thread: a private message sent to a message-only window of that thread,
// which outlives the main window, so that a call after the main window has gone still runs.
// Made on that thread.
class TWin32WindowThread : public TWindowThread {
public:
    TWin32WindowThread();
    ~TWin32WindowThread() override;
    TWin32WindowThread(const TWin32WindowThread&) = delete;
    TWin32WindowThread& operator=(const TWin32WindowThread&) = delete;

    void ServeUntil(const std::function<bool()>& done) override;
    void WakeUp() override;

protected:
    bool OnWindowThread() const override;
    void Send(const std::function<void()>& fn) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    DWORD FThreadId;
    HWND FWindow;
};
