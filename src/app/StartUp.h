// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>

class TForm1;

// The part of the main window's start that a front-end plays itself.
class TFormHost {
public:
    virtual ~TFormHost() = default;
    // Runs FormShow, shows the main window and returns once it has closed; the start-up check
    // that FormShow posted goes to WMAutoStart when it falls due.
    virtual void ShowAndRun(TForm1& form) = 0;
};

// A front-end without an event queue: no window to show, and a posted start-up check runs at once.
class TInlineFormHost : public TFormHost {
public:
    explicit TInlineFormHost(std::function<bool()> autoStartPosted);
    void ShowAndRun(TForm1& form) override;

private:
    std::function<bool()> FAutoStartPosted;
};

// The main window's start, the same in every front-end: FormCreate, where /? ends the program
// before any window shows; then the host runs FormShow, shows the window and runs it. Returns
// the status the program ends with.
int RunForm(TForm1& form, TFormHost& host);
