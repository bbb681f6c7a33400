// SPDX-License-Identifier: Apache-2.0
#include "app/Login.h"

#include <limits>

#include "app/LoginTexts.h"
#include "common/Errors.h"
#include "common/Pin.h"
#include "common/PinBytes.h"
#include "token/Token.h"

namespace {
[[noreturn]] void Stop(TLoginPort& port, const std::string& text, std::optional<CK_RV> rv = std::nullopt)
{
    port.LoginStopped(text, rv);
    throw ESilentAbort();
}

// A PIN the system's code page cannot carry is refused before the token sees it.
CK_RV LoginWithPin(TPKCS11Session& session, const TPin& pin, TLoginPort& port)
{
    try {
        return session.Login(CKU_USER, &pin);
    } catch (const EPinNotEncodable&) {
        Stop(port, PinNotEncodableText);
    }
}

// The dialog's length limit; a maximum that does not fit it counts as no limit.
int DialogPinLimit(CK_ULONG maxPinLen)
{
    return maxPinLen > static_cast<CK_ULONG>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(maxPinLen);
}

// An empty PIN would only spend a try: the user is asked again.
void AskPin(TLoginPort& port, const TPinState& state, TPin& pin)
{
    do {
        if (!port.AskPin(DialogPinLimit(state.maxPinLen), pin)) {
            port.PinEntryCancelled();
            throw EPinEntryCancelled();
        }
    } while (pin.Empty());
}
}  // namespace

void EnsureLogin(TPKCS11Token& token, TPKCS11Session& session, const TLoginSources& sources, TLoginPort& port)
{
    if (session.GetLoggedIn())
        return;
    TPinState state = ReadPinState(token);
    const TPin* given = sources.givenPin != nullptr && !sources.givenPin->Empty() ? sources.givenPin : nullptr;
    if (given != nullptr && sources.spareWornToken && (state.countLow || state.finalTry) && !state.pinPad) {
        if (sources.unattended)
            Stop(port, state.finalTry ? LastTryKeptText(false) : WornTokenSkippedText(ReadTokenName(token)));
        if (!state.finalTry) {
            port.ShowError(WornTokenAskedText(ReadTokenName(token)));
            given = nullptr;
        }
    }
    if (state.finalTry) {
        if (sources.unattended)
            Stop(port, LastTryKeptText(false));
        // The last try is the user's: /p was given before anyone knew it would be the last.
        port.ShowError(LastTryWarningText(given != nullptr && !state.pinPad));
        given = nullptr;
    }
    TPin typed;
    for (;;) {
        CK_RV rv;
        const bool onPad = state.pinPad;
        if (onPad) {
            port.ShowNotice(PinPadText);
            rv = session.Login(CKU_USER, nullptr);
        } else if (given != nullptr) {
            rv = LoginWithPin(session, *given, port);
        } else {
            AskPin(port, state, typed);
            rv = LoginWithPin(session, typed, port);
            typed.Clear();  // not kept while the answer is shown
        }
        given = nullptr;
        if (rv == CKR_OK)
            return;
        if (rv != CKR_PIN_INCORRECT)
            Stop(port, LoginRefusalText(rv), rv);
        state = ReadPinState(token);
        if (sources.unattended && state.finalTry)
            Stop(port, LastTryKeptText(true), rv);
        // Nobody types the next PIN: a line read now was meant for no one in particular.
        if (!onPad && !sources.typed)
            Stop(port, UntypedPinRefusedText(ReadTokenName(token), state.finalTry), rv);
        port.PinRefused(WrongPinText(state.finalTry));
    }
}
