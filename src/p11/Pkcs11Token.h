// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <optional>

#include "p11/Pkcs11Api.h"

class TPKCS11Session;

// The token in one slot.
class TPKCS11Token : public TPKCS11API {
public:
    // tokenInfo: the token information as just read elsewhere, kept as if this object had read it.
    TPKCS11Token(const CK_FUNCTION_LIST& functions, CK_SLOT_ID slotID, std::optional<CK_TOKEN_INFO> tokenInfo = {})
        : TPKCS11API(functions), FSlotID(slotID), FTokenInfo(tokenInfo)
    {
    }

    CK_SLOT_ID SlotID() const { return FSlotID; }
    // The token information: the copy of the last successful read.
    [[nodiscard]] bool GetTokenInfo(CK_TOKEN_INFO& info);
    // The token information fresh from the module, never the copy; it becomes the copy.
    [[nodiscard]] bool ReadTokenInfo(CK_TOKEN_INFO& info);
    // Whether the token asks for a login; false when the token information cannot be read.
    bool GetLoginRequired();
    // A session with flags; the module's refusal raises.
    [[nodiscard]] std::unique_ptr<TPKCS11Session> OpenSession(CK_FLAGS flags);

private:
    CK_SLOT_ID FSlotID;
    std::optional<CK_TOKEN_INFO> FTokenInfo;
};
