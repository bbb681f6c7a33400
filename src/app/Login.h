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
    virtual void PinEntryCancelled() {}
    // The login ends without a session logged in: text says why, rv is the token's refusal
    // when it refused.
    virtual void LoginStopped(const std::string& text, std::optional<CK_RV> rv)
    {
        (void)rv;
        ShowError(text);
    }
};

// Returns once the session is logged in as the user; raises ESilentAbort otherwise.
// commandLinePin, when given and not empty, is tried first and only once, and never as the
// token's last PIN try: at that try the user is warned and types the PIN. An unattended run
// never spends the last try: no one could check the PIN before it is sent.
void EnsureLogin(TPKCS11Token& token, TPKCS11Session& session, const TPin* commandLinePin, bool unattended,
                 TLoginPort& port);
