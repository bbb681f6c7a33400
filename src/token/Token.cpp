// SPDX-License-Identifier: Apache-2.0
#include "token/Token.h"

void TOpenedToken::OpenSession(bool readOnly)
{
    // CKF_SERIAL_SESSION is always set, and a read-write session adds CKF_RW_SESSION.
    FSession = FToken->OpenSession(readOnly ? CKF_SERIAL_SESSION : CKF_SERIAL_SESSION | CKF_RW_SESSION);
    // Replaces any earlier object reader with one bound to the new session.
    FObjects = std::make_unique<TTokenObjects>(*FSession);
}
