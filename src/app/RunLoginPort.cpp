// SPDX-License-Identifier: Apache-2.0
#include "app/RunLoginPort.h"

#include <utility>

#include "app/LoginTexts.h"
#include "app/RunLog.h"
#include "app/RunPort.h"
#include "host/StopRequests.h"

TRunLoginPort::TRunLoginPort(TRunPort& port, TRunLog& log, std::string prompt)
    : FPort(port), FLog(log), FPrompt(std::move(prompt))
{
}

bool TRunLoginPort::AskPin(int maxLen, TPin& pin)
{
    // A pending stop answers like a cancelled entry, and no prompt is shown.
    return !StopRequested() && FPort.AskPin(FPrompt, maxLen, pin);
}

void TRunLoginPort::ShowError(const std::string& text)
{
    // Recorded as a warning, not an error, so it never becomes the run's error at End.
    FLog.Warning({text, {}});
    FPort.ShowBox(text, mtError, {});
}

void TRunLoginPort::ShowNotice(const std::string& text)
{
    FPort.ShowBox(text, mtInformation, {});
}

void TRunLoginPort::PinRefused(const std::string& text)
{
    // Recorded under the step "login" with CKR_PIN_INCORRECT, whatever code the module returned.
    FLog.PinRefused({"login", CKR_PIN_INCORRECT, RVToString(CKR_PIN_INCORRECT), text});
    FPort.ShowBox(text, mtError, {});
}

void TRunLoginPort::PinEntryCancelled()
{
    // Only recorded; no box is shown.
    FLog.PinCancelled(PinEntryCancelledText);
}

void TRunLoginPort::LoginStopped(const std::string& text, std::optional<CK_RV> rv)
{
    // A stopped login becomes the run's error. The code's name is filled only when rv is given.
    FLog.Error({"login", rv, rv ? RVToString(*rv) : std::string(), text});
    FPort.ShowBox(text, mtError, {});
}
