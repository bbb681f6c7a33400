// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>

#include "token/Token.h"

class TPin;
class TPKCS11Token;
class TPKCS11Session;

// What the login needs from the user.
class TLoginPort {
public:
    virtual ~TLoginPort() = default;
    // Asks for a PIN of at most maxLen characters (0 = no limit) into pin; false when cancelled.
    virtual bool AskPin(int maxLen, TPin& pin) = 0;
    virtual void ShowError(const std::string& text) = 0;
    // A notice the user acts on without answering it here (typing the PIN on the reader).
    virtual void ShowNotice(const std::string& text) = 0;
    // The token refused a PIN; the login goes on.
    virtual void PinRefused(const std::string& text) { ShowError(text); }
    // The user cancelled the PIN entry; the login ends.
    virtual void PinEntryCancelled() { }
    // The login ends without a session logged in: text says why, rv is the token's refusal
    // when it refused.
    virtual void LoginStopped(const std::string& text, std::optional<CK_RV> rv)
    {
        (void)rv;
        ShowError(text);
    }
};

// Where the PINs of a login come from, and who is there to check them.
struct TLoginSources {
    // From /p or the PIN list: sent first and at most once, never as the token's last try.
    const TPin* givenPin = nullptr;
    // No one could check a PIN before it is sent (/a, or the answers come from a pipe or a
    // file): the token's last try is never spent.
    bool unattended = false;
    // The port's answers are typed by a person as they are asked. Otherwise (a pipe, a file)
    // a refused PIN ends the login: the next line was meant for no one in particular.
    bool typed = true;
    // givenPin is kept from a token whose flags show an earlier wrong PIN: /p meant for many
    // tokens would wear down one whose PIN differs at every run.
    bool spareWornToken = false;
};

// Returns once the session is logged in as the user; raises ESilentAbort otherwise. At the
// token's last try the user is warned and types the PIN, or, unattended, nothing is sent.
void EnsureLogin(TPKCS11Token& token, TPKCS11Session& session, const TLoginSources& sources, TLoginPort& port);
