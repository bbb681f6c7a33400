// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/Win32WindowThread.h"

namespace {
constexpr UINT WM_WINDOWCALL = WM_APP + 1;
constexpr const wchar_t* CallWindowClass = L"TokencertWindowCalls";

HWND CreateCallWindow(WNDPROC proc)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = CallWindowClass;
    RegisterClassExW(&wc);  // fails harmlessly when a former port registered it
    // HWND_MESSAGE makes a message-only window: never shown, yet it gets the messages sent or
    // posted to it on the thread that made it.
    return CreateWindowExW(0, CallWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}
}  // namespace

// The thread id is taken at construction, so the object must be made on the window thread for
// OnWindowThread to answer right.
TWin32WindowThread::TWin32WindowThread() : FThreadId(GetCurrentThreadId()), FWindow(CreateCallWindow(WindowProc)) { }

TWin32WindowThread::~TWin32WindowThread()
{
    DestroyWindow(FWindow);
}

void TWin32WindowThread::ServeUntil(const std::function<bool()>& done)
{
    while (!done()) {
        // Sleeps until a message comes; WakeUp's WM_NULL is enough to end the wait, so done is
        // asked again once the queue is drained.
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void TWin32WindowThread::WakeUp()
{
    PostMessageW(FWindow, WM_NULL, 0, 0);
}

bool TWin32WindowThread::OnWindowThread() const
{
    return GetCurrentThreadId() == FThreadId;
}

void TWin32WindowThread::Send(const std::function<void()>& fn)
{
    // From another thread SendMessageW blocks until the window thread dispatches the call, so fn
    // stays alive throughout; on the window thread itself it calls WindowProc directly.
    SendMessageW(FWindow, WM_WINDOWCALL, 0, reinterpret_cast<LPARAM>(&fn));
}

LRESULT CALLBACK TWin32WindowThread::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_WINDOWCALL)
        return DefWindowProcW(window, message, wParam, lParam);
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
}
