// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// The thread that owns the window: other threads reach the window only through it.
class TWindowThread {
public:
    virtual ~TWindowThread() = default;

    // Runs fn on the window's thread and returns once it has run; what fn throws is thrown here.
    // Called on the window's thread, fn runs at once.
    void Call(const std::function<void()>& fn);
    // Call for a function with a result.
    template <class F>
    auto Ask(F&& fn) -> std::invoke_result_t<F>
    {
        std::optional<std::invoke_result_t<F>> result;
        Call([&] { result.emplace(fn()); });
        return std::move(*result);
    }

    // On the window's thread: answers the calls of other threads until done() holds; done is
    // looked at again each time WakeUp is called.
    virtual void ServeUntil(const std::function<bool()>& done) = 0;
    // From any thread: a ServeUntil looks at its condition again. Does not wait.
    virtual void WakeUp() = 0;

protected:
    virtual bool OnWindowThread() const = 0;
    // Runs fn, which throws nothing, on the window's thread and waits for it; called from
    // another thread only.
    virtual void Send(const std::function<void()>& fn) = 0;
};
