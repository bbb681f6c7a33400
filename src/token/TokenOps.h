#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/KeyRecord.h"
#include "token/Cryptoki.h"

class TPKCS11Library;
class TPKCS11Token;
class TPKCS11Session;

// One slot that holds an initialised token: the text shown for it (slot description, token
// label, and the serial number where two texts would read the same), its index in the
// module's slot list, and the token's label and serial number without padding.
struct TTokenEntry {
    std::string text;
    int slotIndex = 0;
    std::string label;
    std::string serial;
};

// Loads the module into lib on the first call (raises the loader's error text when it
// cannot), afterwards only rereads the slots. Returns the slots that hold an initialised token.
std::vector<TTokenEntry> LoadTokenList(std::unique_ptr<TPKCS11Library>& lib, const std::string& moduleName);
// The CK_RV with which the module refused C_Initialize, or CKR_OK.
CK_RV ModuleStartRefusal(const TPKCS11Library& lib);
// Position of the entry whose label or serial number is wanted (blanks around it ignored), or -1.
int FindToken(const std::vector<TTokenEntry>& entries, const std::string& wanted);

// The token in the slot at slotIndex; raises "Token not present" when the slot is empty.
std::unique_ptr<TPKCS11Token> GetSlotToken(TPKCS11Library& lib, int slotIndex);
// A read-write session on token, or null when the module refuses one.
std::unique_ptr<TPKCS11Session> OpenRWSession(TPKCS11Token& token);
void CloseSession(TPKCS11Session& session);

// The key pairs of the token with their certificates; empty on any failure.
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

// Stores record.cert beside its key pair and aligns CKA_ID; 0 or the failing CK_RV.
CK_RV WriteCertificate(TPKCS11Session& session, const TKeyRecord& record);

// The standard CKR_ name of rv, or "0x" and eight upper-case hex digits.
std::string RVToString(CK_RV rv);
