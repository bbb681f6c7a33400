// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "token/Token.h"

struct TTokenName;

// The words the user reads about the login.
std::string WrongPinText(bool finalTry);
// The run stops before the token's last PIN try; afterWrongPin when a PIN was just refused.
std::string LastTryKeptText(bool afterWrongPin);
// Before the first PIN of a login when the token is at its last try; commandLinePinSetAside
// when the /p PIN was not sent for it.
std::string LastTryWarningText(bool commandLinePinSetAside);
// What the user can do about a refusal a token gives in daily use; empty for the rest.
const char* RefusalSentence(CK_RV rv);
// A refusal other than a wrong PIN: what happened and what to do, then the code.
std::string LoginRefusalText(CK_RV rv);
extern const char* const PinPadText;
// A PIN with a character that the system's code page lacks, refused before any login.
extern const char* const PinNotEncodableText;
// The request for the PIN, naming the token by its label (by its serial number when the label
// is blank), ended by a colon.
std::string PinPromptText(const TTokenName& token);
extern const char* const PinEntryCancelledText;
