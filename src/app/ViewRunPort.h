// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "app/RunPort.h"

class TView;

// A token run's port on the main window: boxes captioned as the window's, the PIN dialog, the
// busy cursor and the progress, and a stop closing the window.
class TViewRunPort : public TRunPort {
public:
    TViewRunPort(TView& view, std::string caption);

    void ShowBox(const std::string& text, TMsgDlgType type, const std::string& details) override;
    void RunStarts(const std::string& tokenName) override;
    bool AskPin(const std::string& prompt, int maxLen, TPin& pin) override;
    bool PinsTyped() const override;
    void Busy(bool busy) override;
    void WriteProgress(int written, int total, const std::string& keyName) override;
    void Stopping() override;

private:
    TView& FView;
    std::string FCaption;
};
