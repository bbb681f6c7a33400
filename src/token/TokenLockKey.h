#pragma once
#include <string>

class TPKCS11Token;

// A name that stands for the token in the system's lock namespace: its manufacturer, model
// and serial number in hex, so that every byte the module gives is allowed.
std::string TokenLockKey(TPKCS11Token& token);

// How long a run waits for another on the same token.
constexpr int kTokenLockWaitMs = 5000;
