// SPDX-License-Identifier: Apache-2.0
#include "p11/Pkcs11Library.h"

#include <algorithm>

#include "p11/ModuleLoader.h"
#include "p11/ModuleStartError.h"
#include "p11/Pkcs11Token.h"

namespace {
// Entry points from the module's own list when it gives one, else from its exported names.
CK_FUNCTION_LIST ReadEntryPoints(void* module)
{
    // The module's own list is asked for first; a list it gives is copied whole, so FList does not
    // depend on the module's copy afterwards.
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(ModuleSymbol(module, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR given = nullptr;
    // A missing C_GetFunctionList, a refusal or a null list all fall back to looking up each
    // exported name.
    if (getList != nullptr && getList(&given) == CKR_OK && given != nullptr)
        return *given;
    CK_FUNCTION_LIST list{};
// Each entry named by CRYPTOKI_FUNCTIONS is looked up under its own name; a name the module does
// not export stays null, and Call raises CKR_FUNCTION_NOT_SUPPORTED only when that entry is used.
#define CRYPTOKI_EXPORTED(name) list.name = reinterpret_cast<CK_##name>(ModuleSymbol(module, #name));
    CRYPTOKI_FUNCTIONS(CRYPTOKI_EXPORTED)
#undef CRYPTOKI_EXPORTED
    return list;
}

bool HasRequiredEntries(const CK_FUNCTION_LIST& list)
{
    // These five are the only entries demanded at start; any other may be null until something
    // needs it.
    return list.C_Initialize != nullptr && list.C_GetInfo != nullptr && list.C_GetSlotList != nullptr &&
        list.C_GetSlotInfo != nullptr && list.C_OpenSession != nullptr;
}
}  // namespace

// The base keeps FList's address, not its contents, so every call made through it reads the
// entries this constructor fills in below.
TPKCS11Library::TPKCS11Library(const std::string& fileName) : TPKCS11API(FList)
{
    const std::string notLoaded = "Unable to locate/load PKCS#11 library: " + fileName;
    // An empty name would load the program itself.
    if (fileName.empty())
        throw TModuleStartError(TModuleStartCause::FileMissing, fileName, notLoaded);
    // Checked before loading, so a module of the other bitness is reported as WrongArchitecture
    // rather than as the loader's general refusal.
    if (const std::optional<std::string> mismatch = ModuleArchitectureMismatch(fileName))
        throw TModuleStartError(TModuleStartCause::WrongArchitecture, fileName, *mismatch);
    const TModuleLoad load = LoadModule(fileName);
    if (load.module == nullptr)
        throw TModuleStartError(load.fileMissing ? TModuleStartCause::FileMissing : TModuleStartCause::NotLoaded,
                                fileName, notLoaded, CKR_GENERAL_ERROR, load.systemCode, load.systemText);
    FList = ReadEntryPoints(load.module);
    if (!HasRequiredEntries(FList)) {
        // Unloaded here because none of its code has run yet; from C_Initialize on it stays
        // loaded.
        UnloadModule(load.module);
        throw TModuleStartError(TModuleStartCause::NotAModule, fileName,
                                "Library specified doesn't support the PKCS#11 API");
    }
    // A module that refused to start stays loaded: what its C_Initialize began cannot be known
    // to be over. One that another part of the process started already serves as it is.
    const CK_RV rv = P11_CALL(C_Initialize, nullptr);
    // The detail is worded as Refused words it, and rv is kept so that the caller can tell one
    // refusal from another.
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED)
        throw TModuleStartError(TModuleStartCause::InitializeRefused, fileName,
                                ETokenError::Refused("C_Initialize", rv).what(), rv);
}

// FList is a copy of started, and no C_Initialize is called: the module is taken as already
// started.
TPKCS11Library::TPKCS11Library(const CK_FUNCTION_LIST& started) : TPKCS11API(FList), FList(started) { }

bool TPKCS11Library::GetInfo(CK_INFO& info)
{
    return P11_CALL(C_GetInfo, &info) == CKR_OK;
}

void TPKCS11Library::ClearSlotCache()
{
    // Only the cache goes; the next Slots call asks the module again.
    FSlots.reset();
}

const std::vector<CK_SLOT_ID>& TPKCS11Library::Slots()
{
    // Read once and shared by GetCountSlots and GetSlotByArrayIdx, so an index counted from one
    // stays valid for the other until ClearSlotCache.
    if (!FSlots) {
        std::vector<CK_SLOT_ID> slots;
        CK_ULONG count = 0;
        // A refusal or a count of 0 is cached as an empty list and is not asked again until
        // ClearSlotCache.
        if (P11_CALL(C_GetSlotList, CK_FALSE, nullptr, &count) == CKR_OK && count > 0) {
            slots.resize(count);
            // If a slot appears between the two calls, the buffer is too small and the list is
            // left empty; if one goes, count shrinks and the vector with it.
            if (P11_CALL(C_GetSlotList, CK_FALSE, slots.data(), &count) == CKR_OK)
                slots.resize(count);
            else
                slots.clear();
        }
        FSlots = std::move(slots);
    }
    return *FSlots;
}

int TPKCS11Library::GetCountSlots()
{
    return static_cast<int>(Slots().size());
}

TPKCS11Slot TPKCS11Library::GetSlotByArrayIdx(int index)
{
    const std::vector<CK_SLOT_ID>& slots = Slots();
    if (index < 0 || static_cast<std::size_t>(index) >= slots.size())
        throw ETokenError("Slot index out of range");
    return TPKCS11Slot(FList, slots[static_cast<std::size_t>(index)]);
}

CK_RV TPKCS11Library::PollSlotEvent(CK_SLOT_ID& slot)
{
    // Checked here so that a module without the entry gets a code back, where Call would raise.
    if (FList.C_WaitForSlotEvent == nullptr)
        return CKR_FUNCTION_NOT_SUPPORTED;
    return P11_CALL(C_WaitForSlotEvent, CKF_DONT_BLOCK, &slot, nullptr);
}

std::vector<CK_SLOT_ID> TPKCS11Library::SlotsWithToken()
{
    // One call where the room suffices, as it does with a reader or two.
    std::vector<CK_SLOT_ID> slots(8);
    // count goes in as the room offered and comes back as the number written, or as the number
    // needed.
    CK_ULONG count = slots.size();
    CK_RV rv = P11_CALL(C_GetSlotList, CK_TRUE, slots.data(), &count);
    // With 11 tokens present, count comes back as 11, the vector grows to 11 and the list is asked
    // for again; a token that arrives between the two calls makes the second fail, and the result
    // is empty.
    if (rv == CKR_BUFFER_TOO_SMALL) {
        slots.resize(count);
        rv = P11_CALL(C_GetSlotList, CK_TRUE, slots.data(), &count);
    }
    if (rv != CKR_OK)
        return {};
    // The smaller of the two, so that a count larger than the vector cannot grow it with made-up
    // slots.
    slots.resize(std::min<std::size_t>(count, slots.size()));
    return slots;
}

bool TPKCS11Slot::GetSlotInfo(CK_SLOT_INFO& info)
{
    return P11_CALL(C_GetSlotInfo, FSlotID, &info) == CKR_OK;
}

bool TPKCS11Slot::GetTokenPresent()
{
    CK_SLOT_INFO info{};
    // A refused C_GetSlotInfo counts as no token.
    return GetSlotInfo(info) && (info.flags & CKF_TOKEN_PRESENT) != 0;
}

bool TPKCS11Slot::GetTokenInfo(CK_TOKEN_INFO& info)
{
    return P11_CALL(C_GetTokenInfo, FSlotID, &info) == CKR_OK;
}

std::unique_ptr<TPKCS11Token> TPKCS11Slot::GetToken()
{
    // Asked of the module each time, not cached.
    if (!GetTokenPresent())
        throw ETokenError("Token not present", CKR_TOKEN_NOT_PRESENT);
    return std::make_unique<TPKCS11Token>(Functions(), FSlotID);
}

std::unique_ptr<TPKCS11Token> TPKCS11Slot::ListedToken(const std::optional<CK_TOKEN_INFO>& tokenInfo)
{
    return std::make_unique<TPKCS11Token>(Functions(), FSlotID, tokenInfo);
}
