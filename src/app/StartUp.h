// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>

class TForm1;

// The part of the main window's start that a front-end plays itself.
class TFormHost {
public:
    virtual ~TFormHost() = default;
    // Shows the main window, which FormShow has filled, and returns once it has closed; the
    // start-up check the view posted goes to autoStart when it falls due.
    virtual void ShowAndRun(const std::function<void()>& autoStart) = 0;
};

// A front-end without an event queue: no window to show, and a posted start-up check runs at once.
class TInlineFormHost : public TFormHost {
public:
    explicit TInlineFormHost(std::function<bool()> autoStartPosted);
    void ShowAndRun(const std::function<void()>& autoStart) override;

private:
    std::function<bool()> FAutoStartPosted;
};

// The main window's start, the same in every front-end: FormCreate, where /? ends the program
// before any window shows; FormShow; then the host shows the window and runs it, its posted
// start-up check going to WMAutoStart. Returns the status the program ends with.
int RunForm(TForm1& form, TFormHost& host);
