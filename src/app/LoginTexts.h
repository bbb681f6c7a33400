// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "token/Token.h"

struct TTokenName;

// The words the user reads about the login.
std::string WrongPinText(bool finalTry);
// The run stops before the token's last PIN try; afterWrongPin when a PIN was just refused.
std::string LastTryKeptText(bool afterWrongPin);
// A PIN from /p, the PIN list, a pipe or a file was refused as wrong: the token's run ends
// there, as such a PIN is never sent twice.
std::string UntypedPinRefusedText(const TTokenName& token, bool finalTry);
// /p meant for every token is not sent to one whose flags show an earlier wrong PIN: nobody
// watches, so the token is skipped; or the person at hand is asked instead.
std::string WornTokenSkippedText(const TTokenName& token);
std::string WornTokenAskedText(const TTokenName& token);
// Nobody watches and the PIN list has no line for the token: it is skipped.
std::string NotInPinListText(const TTokenName& token);
extern const char* const PinSwitchesTogetherText;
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
