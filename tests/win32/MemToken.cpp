// SPDX-License-Identifier: Apache-2.0
// A PKCS#11 module holding one in-memory token per slot, for the Windows tests: the calls
// tokencert makes, with PIN checking, private objects and the final-try flag. Besides the
// standard entry points it exports MemToken* functions through which the tests load a fixture
// and look at the result. The fixture named by the environment variable MEMTOKEN_FIXTURE is
// loaded at C_Initialize when none is loaded yet.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "MemTokenState.h"
#include "common/Bytes.h"

// Exports each entry point with an unmangled C name, so the loader and GetProcAddress can find it
// by its plain name.
#define MEMTOKEN_EXPORT extern "C" __declspec(dllexport)

namespace {
// The Cryptoki flag values that C_GetTokenInfo reports for the user PIN.
constexpr CK_FLAGS CKF_USER_PIN_INITIALIZED = 0x8, CKF_USER_PIN_LOCKED = 0x40000;

// The single module-wide state that every entry point reads and that MemTokenLoad replaces as a
// whole.
TMemToken state;
// Set by each C_CreateObject call and read back by MemTokenCursorAtCreate.
HCURSOR cursorAtCreate = nullptr;

// Cryptoki text fields are blank-padded, not NUL-terminated: "memory" in a 16-byte field becomes 6
// letters and 10 spaces, and longer text is cut off at the field's size.
void PadCopy(CK_UTF8CHAR* field, std::size_t size, const std::string& text)
{
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

TMemSlot* SlotOf(CK_SLOT_ID id)
{
    // A slot id is simply an index into slots; any id past the end gives nullptr.
    return id < state.slots.size() ? &state.slots[id] : nullptr;
}

TMemSession* SessionOf(CK_SESSION_HANDLE handle)
{
    const auto it = state.sessions.find(handle);
    return it == state.sessions.end() ? nullptr : &it->second;
}

// The object if the session may see it: private objects only once the user is logged in.
TMemObject* ObjectOf(TMemSession& session, CK_OBJECT_HANDLE handle)
{
    // Visibility depends on the slot's login, not on the session's own state.
    TMemSlot& slot = state.slots[session.slot];
    for (TMemObject& object : slot.objects)
        if (object.handle == handle && (!object.IsPrivate() || slot.loggedIn))
            return &object;
    return nullptr;
}

// Every template attribute must be present with exactly the same bytes; the four-iterator
// std::equal also requires equal lengths, and an empty template matches every object.
bool Matches(const TMemObject& object, const CK_ATTRIBUTE* templ, CK_ULONG count)
{
    for (CK_ULONG i = 0; i < count; ++i) {
        const auto it = object.attrs.find(templ[i].type);
        const auto* first = static_cast<const std::uint8_t*>(templ[i].pValue);
        if (it == object.attrs.end() ||
            !std::equal(it->second.begin(), it->second.end(), first, first + templ[i].ulValueLen))
            return false;
    }
    return true;
}

// Sleeps for callDelayMs first, then checks initialisation and declares name in the caller's scope
// for the rest of the function.
#define SESSION_OR_FAIL(name, handle)                                                                                  \
    Sleep(state.callDelayMs);                                                                                          \
    if (!state.initialised)                                                                                            \
        return CKR_CRYPTOKI_NOT_INITIALIZED;                                                                           \
    TMemSession* name = SessionOf(handle);                                                                             \
    if (name == nullptr)                                                                                               \
        return CKR_SESSION_HANDLE_INVALID;

// Writing token objects needs a read-write session logged in as the user.
CK_RV CheckWritable(const TMemSession& session)
{
    // A read-only session is refused before the login is checked, so it yields
    // CKR_SESSION_READ_ONLY even when nobody is logged in.
    if (!session.rw)
        return CKR_SESSION_READ_ONLY;
    return state.slots[session.slot].loggedIn ? CKR_OK : CKR_USER_NOT_LOGGED_IN;
}
}  // namespace

MEMTOKEN_EXPORT CK_RV C_Initialize(CK_VOID_PTR)
{
    if (state.initialised)
        return CKR_CRYPTOKI_ALREADY_INITIALIZED;
    state.initialised = true;
    wchar_t fixture[MAX_PATH];
    // Loads the fixture only when no slots exist yet, so a token put there by MemTokenLoad, or
    // kept across C_Finalize, is not replaced.
    if (state.slots.empty() && GetEnvironmentVariableW(L"MEMTOKEN_FIXTURE", fixture, MAX_PATH) > 0)
        LoadFixture(fixture, state);
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_Finalize(CK_VOID_PTR)
{
    // Sessions are dropped but the slots and their objects stay, so a later C_Initialize sees the
    // same token.
    state.initialised = false;
    state.sessions.clear();
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_GetInfo(CK_INFO_PTR info)
{
    if (info == nullptr)
        return CKR_ARGUMENTS_BAD;
    *info = CK_INFO{};
    info->cryptokiVersion = {2, 20};
    PadCopy(info->manufacturerID, sizeof info->manufacturerID, "tokencert tests");
    PadCopy(info->libraryDescription, sizeof info->libraryDescription, "in-memory token");
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR list, CK_ULONG_PTR count)
{
    if (!state.initialised)
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    std::vector<CK_SLOT_ID> ids;
    for (CK_SLOT_ID id = 0; id < state.slots.size(); ++id)
        if (!tokenPresent || state.slots[id].tokenPresent)
            ids.push_back(id);
    // The usual two-call pattern: a null list returns only the count, and a buffer that is too
    // small gets the needed count together with CKR_BUFFER_TOO_SMALL.
    if (list != nullptr) {
        if (*count < ids.size()) {
            *count = static_cast<CK_ULONG>(ids.size());
            return CKR_BUFFER_TOO_SMALL;
        }
        std::copy(ids.begin(), ids.end(), list);
    }
    *count = static_cast<CK_ULONG>(ids.size());
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_GetSlotInfo(CK_SLOT_ID id, CK_SLOT_INFO_PTR info)
{
    const TMemSlot* slot = SlotOf(id);
    if (slot == nullptr)
        return CKR_SLOT_ID_INVALID;
    *info = CK_SLOT_INFO{};
    PadCopy(info->slotDescription, sizeof info->slotDescription, slot->description);
    PadCopy(info->manufacturerID, sizeof info->manufacturerID, "tokencert tests");
    info->flags = slot->tokenPresent ? CKF_TOKEN_PRESENT : 0;
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_GetTokenInfo(CK_SLOT_ID id, CK_TOKEN_INFO_PTR info)
{
    const TMemSlot* slot = SlotOf(id);
    if (slot == nullptr)
        return CKR_SLOT_ID_INVALID;
    if (!slot->tokenPresent)
        return CKR_TOKEN_NOT_PRESENT;
    *info = CK_TOKEN_INFO{};
    PadCopy(info->label, sizeof info->label, slot->description);
    PadCopy(info->manufacturerID, sizeof info->manufacturerID, "tokencert tests");
    PadCopy(info->model, sizeof info->model, "memory");
    // The serial number is the slot id as decimal text.
    PadCopy(info->serialNumber, sizeof info->serialNumber, std::to_string(id));
    info->flags = CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | CKF_TOKEN_INITIALIZED;
    // One try left is reported as the final try and none left as locked; both flags are derived
    // from triesLeft on each call.
    if (slot->triesLeft == 1)
        info->flags |= CKF_USER_PIN_FINAL_TRY;
    if (slot->triesLeft == 0)
        info->flags |= CKF_USER_PIN_LOCKED;
    info->ulMaxPinLen = slot->maxPinLen;
    info->ulMinPinLen = 1;
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_OpenSession(CK_SLOT_ID id, CK_FLAGS flags, CK_VOID_PTR, CK_NOTIFY, CK_SESSION_HANDLE_PTR handle)
{
    if (!state.initialised)
        return CKR_CRYPTOKI_NOT_INITIALIZED;
    const TMemSlot* slot = SlotOf(id);
    if (slot == nullptr)
        return CKR_SLOT_ID_INVALID;
    if (!slot->tokenPresent)
        return CKR_TOKEN_NOT_PRESENT;
    if (!(flags & CKF_SERIAL_SESSION))
        return CKR_SESSION_PARALLEL_NOT_SUPPORTED;
    *handle = ++state.lastHandle;
    TMemSession session;
    session.slot = id;
    session.rw = (flags & CKF_RW_SESSION) != 0;
    state.sessions[*handle] = session;
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_CloseSession(CK_SESSION_HANDLE handle)
{
    SESSION_OR_FAIL(session, handle)
    const CK_SLOT_ID slot = session->slot;
    // The login belongs to the slot, so it ends only when no other session on that slot remains.
    state.sessions.erase(handle);
    // The login ends with the slot's last session.
    if (std::none_of(state.sessions.begin(), state.sessions.end(),
                     [slot](const auto& s) { return s.second.slot == slot; }))
        state.slots[slot].loggedIn = false;
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_GetSessionInfo(CK_SESSION_HANDLE handle, CK_SESSION_INFO_PTR info)
{
    SESSION_OR_FAIL(session, handle)
    const bool user = state.slots[session->slot].loggedIn;
    info->slotID = session->slot;
    // The session state is derived from the session's rw flag and the slot's login.
    info->state = session->rw ? (user ? CKS_RW_USER_FUNCTIONS : CKS_RW_PUBLIC_SESSION)
                              : (user ? CKS_RO_USER_FUNCTIONS : CKS_RO_PUBLIC_SESSION);
    info->flags = CKF_SERIAL_SESSION | (session->rw ? CKF_RW_SESSION : 0);
    info->ulDeviceError = 0;
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_Login(CK_SESSION_HANDLE handle, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG pinLen)
{
    SESSION_OR_FAIL(session, handle)
    TMemSlot& slot = state.slots[session->slot];
    if (user != CKU_USER)
        return CKR_USER_TYPE_INVALID;
    if (slot.loggedIn)
        return CKR_USER_ALREADY_LOGGED_IN;
    if (slot.triesLeft == 0)
        return CKR_PIN_LOCKED;
    // The PIN is compared byte for byte over pinLen bytes; a wrong PIN costs one try, and a
    // correct one restores maxTries.
    if (std::string(reinterpret_cast<const char*>(pin), pinLen) != slot.pin) {
        --slot.triesLeft;
        return CKR_PIN_INCORRECT;
    }
    slot.triesLeft = slot.maxTries;
    slot.loggedIn = true;
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_Logout(CK_SESSION_HANDLE handle)
{
    SESSION_OR_FAIL(session, handle)
    TMemSlot& slot = state.slots[session->slot];
    if (!slot.loggedIn)
        return CKR_USER_NOT_LOGGED_IN;
    slot.loggedIn = false;
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_CreateObject(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR templ, CK_ULONG count,
                                     CK_OBJECT_HANDLE_PTR object)
{
    SESSION_OR_FAIL(session, handle)
    // The cursor the screen shows, whichever thread calls: the window's thread sets it.
    CURSORINFO shown{};
    shown.cbSize = sizeof shown;
    cursorAtCreate = GetCursorInfo(&shown) ? shown.hCursor : nullptr;
    if (const CK_RV rv = CheckWritable(*session))
        return rv;
    // Attributes are stored exactly as given; without CKA_CLASS nothing is added, although the
    // handle number has already been consumed.
    TMemObject created{++state.lastHandle, {}};
    for (CK_ULONG i = 0; i < count; ++i) {
        const auto* first = static_cast<const std::uint8_t*>(templ[i].pValue);
        created.attrs[templ[i].type] = TValue(first, first + templ[i].ulValueLen);
    }
    if (created.attrs.count(CKA_CLASS) == 0)
        return CKR_TEMPLATE_INCOMPLETE;
    state.slots[session->slot].objects.push_back(created);
    *object = created.handle;
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_DestroyObject(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object)
{
    SESSION_OR_FAIL(session, handle)
    if (const CK_RV rv = CheckWritable(*session))
        return rv;
    // Private objects stay hidden while the user is logged out, so destroying one then reports an
    // invalid handle.
    if (ObjectOf(*session, object) == nullptr)
        return CKR_OBJECT_HANDLE_INVALID;
    auto& objects = state.slots[session->slot].objects;
    objects.erase(
        std::remove_if(objects.begin(), objects.end(), [object](const TMemObject& o) { return o.handle == object; }),
        objects.end());
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_GetAttributeValue(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE objectHandle,
                                          CK_ATTRIBUTE_PTR templ, CK_ULONG count)
{
    SESSION_OR_FAIL(session, handle)
    const TMemObject* object = ObjectOf(*session, objectHandle);
    if (object == nullptr)
        return CKR_OBJECT_HANDLE_INVALID;
    CK_RV rv = CKR_OK;
    // Every attribute is handled even after a failure; rv keeps the last error seen, so a missing
    // attribute followed by a buffer that is too small returns CKR_BUFFER_TOO_SMALL.
    for (CK_ULONG i = 0; i < count; ++i) {
        const auto it = object->attrs.find(templ[i].type);
        if (it == object->attrs.end()) {
            templ[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
            rv = CKR_ATTRIBUTE_TYPE_INVALID;
        } else if (templ[i].pValue == nullptr) {
            templ[i].ulValueLen = static_cast<CK_ULONG>(it->second.size());
        } else if (templ[i].ulValueLen < it->second.size()) {
            templ[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
            rv = CKR_BUFFER_TOO_SMALL;
        } else {
            std::copy(it->second.begin(), it->second.end(), static_cast<std::uint8_t*>(templ[i].pValue));
            templ[i].ulValueLen = static_cast<CK_ULONG>(it->second.size());
        }
    }
    return rv;
}

MEMTOKEN_EXPORT CK_RV C_SetAttributeValue(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE objectHandle,
                                          CK_ATTRIBUTE_PTR templ, CK_ULONG count)
{
    SESSION_OR_FAIL(session, handle)
    if (const CK_RV rv = CheckWritable(*session))
        return rv;
    TMemObject* object = ObjectOf(*session, objectHandle);
    if (object == nullptr)
        return CKR_OBJECT_HANDLE_INVALID;
    for (CK_ULONG i = 0; i < count; ++i) {
        const auto* first = static_cast<const std::uint8_t*>(templ[i].pValue);
        // Existing attributes are overwritten and new ones added, with no check of type or length.
        object->attrs[templ[i].type] = TValue(first, first + templ[i].ulValueLen);
    }
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_FindObjectsInit(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR templ, CK_ULONG count)
{
    SESSION_OR_FAIL(session, handle)
    if (session->finding)
        return CKR_OPERATION_ACTIVE;
    session->finding = true;
    session->found.clear();
    session->next = 0;
    // The matching visible handles are taken as a snapshot here; objects created during the search
    // are not returned.
    for (const TMemObject& object : state.slots[session->slot].objects)
        if (ObjectOf(*session, object.handle) != nullptr && Matches(object, templ, count))
            session->found.push_back(object.handle);
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_FindObjects(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE_PTR objects, CK_ULONG max,
                                    CK_ULONG_PTR count)
{
    SESSION_OR_FAIL(session, handle)
    if (!session->finding)
        return CKR_OPERATION_NOT_INITIALIZED;
    *count = 0;
    // Hands out at most max handles per call; a count of 0 tells the caller the search is
    // exhausted.
    while (*count < max && session->next < session->found.size())
        objects[(*count)++] = session->found[session->next++];
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_FindObjectsFinal(CK_SESSION_HANDLE handle)
{
    SESSION_OR_FAIL(session, handle)
    if (!session->finding)
        return CKR_OPERATION_NOT_INITIALIZED;
    session->finding = false;
    return CKR_OK;
}

MEMTOKEN_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list)
{
    // Built once on the first call; every later call returns the same table.
    static CK_FUNCTION_LIST functions = [] {
        CK_FUNCTION_LIST f{};
        f.version = {2, 20};
#define MEMTOKEN_ENTRY(name) f.name = name;
        MEMTOKEN_ENTRY(C_Initialize)
        MEMTOKEN_ENTRY(C_Finalize) MEMTOKEN_ENTRY(C_GetInfo) MEMTOKEN_ENTRY(C_GetFunctionList)
            MEMTOKEN_ENTRY(C_GetSlotList) MEMTOKEN_ENTRY(C_GetSlotInfo) MEMTOKEN_ENTRY(C_GetTokenInfo)
                MEMTOKEN_ENTRY(C_OpenSession) MEMTOKEN_ENTRY(C_CloseSession) MEMTOKEN_ENTRY(C_GetSessionInfo)
                    MEMTOKEN_ENTRY(C_Login) MEMTOKEN_ENTRY(C_Logout) MEMTOKEN_ENTRY(C_CreateObject)
                        MEMTOKEN_ENTRY(C_DestroyObject) MEMTOKEN_ENTRY(C_GetAttributeValue)
                            MEMTOKEN_ENTRY(C_SetAttributeValue) MEMTOKEN_ENTRY(C_FindObjectsInit)
                                MEMTOKEN_ENTRY(C_FindObjects) MEMTOKEN_ENTRY(C_FindObjectsFinal)
#undef MEMTOKEN_ENTRY
                                    return f;
    }();
    if (list == nullptr)
        return CKR_ARGUMENTS_BAD;
    *list = &functions;
    return CKR_OK;
}

// Replaces the whole token state by the fixture's; 0 on success.
MEMTOKEN_EXPORT int MemTokenLoad(const wchar_t* fixture)
{
    // The fresh state keeps the initialised flag and the handle counter, so handles stay unique
    // across loads, but open sessions are not carried over.
    TMemToken fresh;
    fresh.initialised = state.initialised;
    fresh.lastHandle = state.lastHandle;
    // On failure the current state is left untouched.
    if (!LoadFixture(fixture, fresh))
        return -1;
    state = std::move(fresh);
    return 0;
}

// One line per object of the slot, in creation order: "<class> <CKA_ID hex> <CKA_VALUE hex>"
// with "-" for an empty value. Returns the length the whole text needs.
MEMTOKEN_EXPORT int MemTokenDescribe(CK_SLOT_ID id, char* text, int size)
{
    std::string lines;
    if (const TMemSlot* slot = SlotOf(id))
        for (const TMemObject& object : slot->objects) {
            const auto hexOf = [&object](CK_ATTRIBUTE_TYPE type) {
                const auto it = object.attrs.find(type);
                return it == object.attrs.end() || it->second.empty() ? std::string("-") : HexDigits(it->second, true);
            };
            // The object's CKA_CLASS is printed as a decimal number.
            lines += std::to_string(object.Number(CKA_CLASS)) + " " + hexOf(CKA_ID) + " " + hexOf(CKA_VALUE) + "\n";
        }
    if (text != nullptr && size > 0) {
        // At most size − 1 bytes are copied, followed by a NUL: for a 40-character text and a size
        // of 16, 15 bytes are copied and 41 is returned.
        const std::size_t n = std::min(lines.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(text, lines.data(), n);
        text[n] = '\0';
    }
    // The length plus one for the NUL, so a caller can pass a null text first to learn the size it
    // must allocate.
    return static_cast<int>(lines.size()) + 1;
}

// The cursor shown when a certificate object was last created.
MEMTOKEN_EXPORT HCURSOR MemTokenCursorAtCreate()
{
    // Null until a C_CreateObject call has run, or when GetCursorInfo failed on the last one.
    return cursorAtCreate;
}
