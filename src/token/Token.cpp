// SPDX-License-Identifier: Apache-2.0
#include "token/Token.h"

void TOpenedToken::OpenSession(bool readOnly)
{
    session = readOnly ? OpenReadSession(*token) : OpenRWSession(*token);
    objects = std::make_unique<TTokenObjects>(*session);
}
