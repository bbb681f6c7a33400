// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "p11/Cryptoki.h"

class TPKCS11Token;

// A name that stands for the token in the system's lock namespaces: its manufacturer, model
// and serial number as the token list spells them, in hex, so that every byte the module gives
// is allowed. A token whose
// serial number reads blank is told from others of its make by its slot and label besides;
// one with a serial number keeps its name in any slot.
std::string TokenLockKey(const CK_TOKEN_INFO& info, CK_SLOT_ID slot);
// The same for the token's own information; raises when the module refuses it.
std::string TokenLockKey(TPKCS11Token& token);

// How long a run waits for another on the same token.
constexpr int kTokenLockWaitMs = 5000;
