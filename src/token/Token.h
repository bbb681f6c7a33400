// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>

// What the program's logic needs of the token layer, in one place.
#include "p11/Pkcs11Library.h"
#include "p11/Pkcs11Session.h"
#include "p11/Pkcs11Token.h"
#include "p11/TokenError.h"
#include "token/CertWrite.h"
#include "token/CertificateKeeper.h"
#include "token/TokenLock.h"
#include "token/TokenObjects.h"
#include "token/TokenOps.h"
#include "token/TokenUri.h"

// A token a run works on: the token, once opened its session, and what the run reads of the
// token through that session. Going, it drops what it read, then closes the session, then
// lets the token go.
class TOpenedToken {
public:
    explicit TOpenedToken(std::unique_ptr<TPKCS11Token> token) : FToken(std::move(token)) { }
    TOpenedToken(const TOpenedToken&) = delete;
    TOpenedToken& operator=(const TOpenedToken&) = delete;

    // A read-write session, or a read-only one for a run that writes nothing (a
    // write-protected token refuses read-write sessions only); the module's refusal raises.
    void OpenSession(bool readOnly);

    TPKCS11Token& Token() { return *FToken; }
    // After OpenSession.
    TPKCS11Session& Session() { return *FSession; }
    TTokenObjects& Objects() { return *FObjects; }

private:
    // Destroyed bottom up: the session closes itself as it goes.
    std::unique_ptr<TPKCS11Token> FToken;
    std::unique_ptr<TPKCS11Session> FSession;
    std::unique_ptr<TTokenObjects> FObjects;
};
