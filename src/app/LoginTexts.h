#pragma once
#include <string>

#include "token/Cryptoki.h"

// The words the user reads about the login.
std::string WrongPinText(bool finalTry);
// The run stops before the token's last PIN try; afterWrongPin when a PIN was just refused.
std::string LastTryKeptText(bool afterWrongPin);
// A refusal other than a wrong PIN: what happened and what to do, then the code.
std::string LoginRefusalText(CK_RV rv);
extern const char* const PinPadText;
