#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/KeyRecord.h"
#include "token/Cryptoki.h"

class TPKCS11Library;
class TPKCS11Token;
class TPKCS11Session;

// One slot that holds a token: its description and its index in the module's slot list.
struct TTokenEntry {
    std::string text;
    int slotIndex = 0;
};

// Loads the module into lib on the first call (raises the loader's error text when it
// cannot), afterwards only rereads the slots. Returns the slots that hold a token.
std::vector<TTokenEntry> LoadTokenList(std::unique_ptr<TPKCS11Library>& lib, const std::string& moduleName);

// The token in the slot at slotIndex; raises "Token not present" when the slot is empty.
std::unique_ptr<TPKCS11Token> GetSlotToken(TPKCS11Library& lib, int slotIndex);
// A read-write session on token, or null when the module refuses one.
std::unique_ptr<TPKCS11Session> OpenRWSession(TPKCS11Token& token);
void CloseSession(TPKCS11Session& session);

// The key pairs of the token with their certificates, read afresh; a refusal of the module
// raises.
std::vector<TKeyRecord> LoadTokenKeys(TPKCS11Session* session);

// What the login needs from the user.
class TLoginPort {
public:
    virtual ~TLoginPort() = default;
    // Asks for a PIN of at most maxLen characters (0 = no limit); false when cancelled.
    virtual bool AskPin(int maxLen, std::string& pin) = 0;
    virtual void ShowError(const std::string& text) = 0;
};

// Returns once the session is logged in as the user; raises ESilentAbort otherwise.
// commandLinePin, when given, is tried first and only once.
void EnsureLogin(TPKCS11Token& token, TPKCS11Session& session, const std::string* commandLinePin,
                 TLoginPort& port);

// The standard CKR_ name of rv, or "0x" and RVToHex(rv).
std::string RVToString(CK_RV rv);
// The low 32 bits of rv as eight upper-case hex digits.
std::string RVToHex(CK_RV rv);
