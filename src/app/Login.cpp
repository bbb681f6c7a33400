// SPDX-License-Identifier: Apache-2.0
#include "app/Login.h"

#include <limits>

#include "app/LoginTexts.h"
#include "common/Errors.h"
#include "common/Wipe.h"
#include "p11/Pkcs11Session.h"
#include "token/TokenOps.h"

namespace {
// The one place where the PIN text becomes what C_Login receives; the PIN is wiped right
// after the call, whatever its outcome.
CK_RV LoginWithPin(TPKCS11Session& session, std::string& pin)
{
    TWipeOnExit wipe(pin);
    return session.Login(CKU_USER, &pin);
}

// The dialog's length limit; a maximum that does not fit it counts as no limit.
int DialogPinLimit(CK_ULONG maxPinLen)
{
    return maxPinLen > static_cast<CK_ULONG>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(maxPinLen);
}

// An empty PIN would only spend a try: the user is asked again.
void AskPin(TLoginPort& port, const TPinState& state, std::string& pin)
{
    do {
        if (!port.AskPin(DialogPinLimit(state.maxPinLen), pin))
            throw ESilentAbort();
    } while (pin.empty());
}

[[noreturn]] void Stop(TLoginPort& port, const std::string& text)
{
    port.ShowError(text);
    throw ESilentAbort();
}
}

void EnsureLogin(TPKCS11Token& token, TPKCS11Session& session, const std::string* commandLinePin, bool unattended,
                 TLoginPort& port)
{
    if (session.GetLoggedIn())
        return;
    TPinState state = ReadPinState(token);
    bool commandLineTried = commandLinePin == nullptr || commandLinePin->empty();
    if (state.finalTry) {
        if (unattended)
            Stop(port, LastTryKeptText(false));
        // The last try is the user's: /p was given before anyone knew it would be the last.
        port.ShowError(LastTryWarningText(!commandLineTried && !state.pinPad));
        commandLineTried = true;
    }
    std::string pin;
    TWipeOnExit wipe(pin);  // also what a cancelled dialog may have left
    for (;;) {
        CK_RV rv;
        if (state.pinPad) {
            port.ShowNotice(PinPadText);
            rv = session.Login(CKU_USER, nullptr);
        } else {
            if (!commandLineTried)
                pin = *commandLinePin;
            else
                AskPin(port, state, pin);
            rv = LoginWithPin(session, pin);
        }
        commandLineTried = true;
        if (rv == CKR_OK)
            return;
        if (rv != CKR_PIN_INCORRECT)
            Stop(port, LoginRefusalText(rv));
        state = ReadPinState(token);
        if (unattended && state.finalTry)
            Stop(port, LastTryKeptText(true));
        port.ShowError(WrongPinText(state.finalTry));
    }
}
