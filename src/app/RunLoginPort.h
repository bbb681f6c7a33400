// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>

#include "app/Login.h"

class TRunLog;
class TRunPort;

// The login of a token run: asks through the run's port with the prompt that names the token,
// shows what the login says there, and tells the record how it went.
class TRunLoginPort : public TLoginPort {
public:
    TRunLoginPort(TRunPort& port, TRunLog& log, std::string prompt);

    // A sweep asked to stop asks no further PIN.
    bool AskPin(int maxLen, TPin& pin) override;
    // A warning before the PIN is typed: the login goes on.
    void ShowError(const std::string& text) override;
    void ShowNotice(const std::string& text) override;
    void PinRefused(const std::string& text) override;
    void PinEntryCancelled() override;
    void LoginStopped(const std::string& text, std::optional<CK_RV> rv) override;

private:
    TRunPort& FPort;
    TRunLog& FLog;
    std::string FPrompt;
};
