// SPDX-License-Identifier: Apache-2.0
#include "token/Token.h"

TOpenToken::TOpenToken(TPKCS11Library& lib, int slotIndex) : token(GetSlotToken(lib, slotIndex)) {}

void TOpenToken::OpenSession(bool readOnly)
{
    session = readOnly ? OpenReadSession(*token) : OpenRWSession(*token);
    objects = std::make_unique<TTokenObjects>(*session);
}
