// SPDX-License-Identifier: Apache-2.0
#include "app/WindowThread.h"

#include <exception>

void TWindowThread::Call(const std::function<void()>& fn)
{
    if (OnWindowThread()) {
        fn();
        return;
    }
    std::exception_ptr thrown;
    // Send takes a function that throws nothing, so the exception is caught here and rethrown on
    // the calling thread.
    Send([&] {
        try {
            fn();
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    if (thrown)
        std::rethrow_exception(thrown);
}
