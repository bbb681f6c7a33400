// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "p11/Pkcs11Api.h"

class TPKCS11Token;

// One slot of the module's slot list.
class TPKCS11Slot : public TPKCS11API {
public:
    TPKCS11Slot(const CK_FUNCTION_LIST& functions, CK_SLOT_ID slotID) : TPKCS11API(functions), FSlotID(slotID) { }

    CK_SLOT_ID SlotID() const { return FSlotID; }
    // C_GetSlotInfo for this slot; false when the module refuses it.
    [[nodiscard]] bool GetSlotInfo(CK_SLOT_INFO& info);
    // False when the module cannot tell.
    bool GetTokenPresent();
    // C_GetTokenInfo for this slot; false when the module refuses it.
    [[nodiscard]] bool GetTokenInfo(CK_TOKEN_INFO& info);
    // A token object for this slot; raises "Token not present" when the slot is empty.
    std::unique_ptr<TPKCS11Token> GetToken();
    // A token object for this slot that starts from tokenInfo as its copy of the token
    // information; it asks the module nothing.
    std::unique_ptr<TPKCS11Token> ListedToken(const std::optional<CK_TOKEN_INFO>& tokenInfo);

private:
    CK_SLOT_ID FSlotID;
};

// A started module. It is never finalised nor unloaded: other code of the process may hold
// its entry points, and many modules cannot be loaded twice.
class TPKCS11Library : public TPKCS11API {
public:
    // Starts the module fileName: loads it, reads its entry points and calls C_Initialize
    // without arguments. Raises TModuleStartError when any of that fails.
    explicit TPKCS11Library(const std::string& fileName);
    // A module someone else has loaded and started, through its function list.
    explicit TPKCS11Library(const CK_FUNCTION_LIST& started);
    TPKCS11Library(const TPKCS11Library&) = delete;
    TPKCS11Library& operator=(const TPKCS11Library&) = delete;

    // C_GetInfo; false when the module refuses it.
    [[nodiscard]] bool GetInfo(CK_INFO& info);
    // Forgets the slot list so that the next use reads it afresh.
    void ClearSlotCache();
    // Number of slots, with or without a token; 0 when the module cannot list them.
    int GetCountSlots();
    // The slot at index of the slot list (0-based); raises on an index out of range.
    TPKCS11Slot GetSlotByArrayIdx(int index);

    // C_WaitForSlotEvent without blocking: CKR_OK with slot set when a slot's token came or
    // went, CKR_NO_EVENT when none did, CKR_FUNCTION_NOT_SUPPORTED from a module without the
    // entry; any other refusal as the module gave it.
    CK_RV PollSlotEvent(CK_SLOT_ID& slot);
    // The slots that hold a token now, read afresh (the cached slot list is left alone); empty
    // when the module refuses to list them.
    std::vector<CK_SLOT_ID> SlotsWithToken();
    // The slot slotId, as SlotsWithToken names it.
    TPKCS11Slot SlotWithId(CK_SLOT_ID slotId) const { return TPKCS11Slot(FList, slotId); }

private:
    const std::vector<CK_SLOT_ID>& Slots();

    CK_FUNCTION_LIST FList{};
    std::optional<std::vector<CK_SLOT_ID>> FSlots;
};
