// SPDX-License-Identifier: Apache-2.0
// A PKCS#11 module for tests: forwards every call to a real module and can be told to
// misbehave. Environment:
//   P11FAULT_MODULE      the real module (default: SoftHSM2's)
//   P11FAULT             directives, separated by ",":
//     fail:NAME=VALUE      NAME (e.g. C_CreateObject) returns VALUE (hex or decimal) instead
//     fail:NAME=VALUE@N    ... on its N-th call only (counted from C_Initialize)
//     fail:NAME=VALUE@N-M  ... on its N-th to M-th calls
//     fail:NAME[ROLE]=VALUE      ... only on the calls of NAME that play ROLE, whatever
//                          else is called between them:
//                            CKA_X  the call's template holds attribute CKA_X
//                                   (C_GetAttributeValue, C_SetAttributeValue,
//                                   C_CreateObject, C_FindObjectsInit)
//                            CKO_X  the call is about an object of class CKO_X: the object
//                                   it reads, changes or destroys (C_GetAttributeValue,
//                                   C_SetAttributeValue, C_DestroyObject) or the CKA_CLASS
//                                   of its template (C_CreateObject, C_FindObjectsInit)
//                          joined by "+" when the call plays both, e.g.
//                          fail:C_GetAttributeValue[CKO_PUBLIC_KEY+CKA_MODULUS]=0x30
//     fail:NAME[ROLE#N]=VALUE    ... on the N-th call in that role only (counted from
//                          C_Initialize), e.g. fail:C_CreateObject[CKO_CERTIFICATE#2]=0x13
//                          for the second certificate; ROLE#N-M for the N-th to M-th
//     null:NAME            the function list carries no entry for NAME
//     fixedid:CLASS=VALUE  C_SetAttributeValue of CKA_ID on an object of class CLASS (2: public
//                          keys, 3: private keys) returns VALUE, as on a token where only that
//                          key's identifier is read-only
//     ignoreid:CLASS       C_SetAttributeValue of CKA_ID on an object of class CLASS answers
//                          CKR_OK and changes nothing, as a module that drops the change
//     listfail             C_GetFunctionList fails (callers fall back to the exported names)
//     finaltry             C_GetTokenInfo reports CKF_USER_PIN_FINAL_TRY
//     finaltry:N           ... once N logins were refused as CKR_PIN_INCORRECT
//     locks                a PIN refused as CKR_PIN_INCORRECT while the final try is
//                          reported locks the token: every later C_Login answers CKR_PIN_LOCKED
//     countlow             C_GetTokenInfo reports CKF_USER_PIN_COUNT_LOW (a wrong PIN was
//                          given since the last login)
//     countlow:LABEL       ... only for the token labelled LABEL
//     blankserial          C_GetTokenInfo reports a serial number of blanks
//     blanklabel           C_GetTokenInfo reports a label of blanks
//     pinpad:PIN           C_GetTokenInfo reports CKF_PROTECTED_AUTHENTICATION_PATH, and a
//                          C_Login without a PIN logs in with PIN, as if typed on the reader
//     vendorkey            CKA_KEY_TYPE reads as the vendor type 0x80420131
//     rwfail:VALUE         C_OpenSession of a read-write session returns VALUE (a
//                          write-protected token: 0xE2); read-only sessions open
//     absent:N             the slot at index N of the slot list reports no token
//     present:N=PATH       the slot at index N of the slot list holds its token only while PATH
//                          exists: C_GetSlotList (tokens present), C_GetSlotInfo's
//                          CKF_TOKEN_PRESENT, C_GetTokenInfo and C_OpenSession follow it
//     slotevents           C_WaitForSlotEvent with CKF_DONT_BLOCK answers from the slots of
//                          present: a slot whose token came or went since the last answer is an
//                          event, else CKR_NO_EVENT (without it the real module answers)
//     desc:TEXT            every slot description reads "\t  TEXT", padded with blanks and NULs
//     serial:TEXT          C_GetTokenInfo reports the serial number "\t  TEXT", padded so too
//     signal:NUM@N         the process sends itself signal NUM (9: it is killed) before the
//                          N-th call of the writes, counted from the first C_CreateObject,
//                          C_SetAttributeValue or C_DestroyObject (that call is 1)
//     gone:N               from that N-th call on, every call answers CKR_DEVICE_REMOVED
//     delay:MICROSECONDS   every call waits so long first, as on a card
//     delay:NAME=MICROSECONDS  only NAME (e.g. C_Initialize) waits so long first
//     library:TEXT         C_GetInfo reports the library description TEXT, padded with blanks,
//                          as another module for the same token would
//     batchinvalid         C_GetAttributeValue of more than one attribute answers
//                          CKR_ATTRIBUTE_TYPE_INVALID and marks every length unavailable
//     batchbare            ... answers CKR_ATTRIBUTE_TYPE_INVALID and fills in nothing
//   P11FAULT_COUNT_FILE  at exit, the calls the module received since it last gave out its
//                        function list (in a program: since it was loaded) are written there:
//                        their number on the first line, then a line "C_Name N" for each
//                        function that was called
// The directives are read again by C_Initialize and C_GetFunctionList.
// Built in variants: without the export C_GetFunctionList (FAULT_NO_FUNCTION_LIST), and
// also without C_GetSlotInfo (FAULT_NO_SLOT_INFO).
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "p11/Cryptoki.h"

#define FAULT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
enum TEntry {
#define FAULT_ENTRY_INDEX(name) I_##name,
    CRYPTOKI_FUNCTIONS(FAULT_ENTRY_INDEX)
#undef FAULT_ENTRY_INDEX
        EntryCount
};

const char* const EntryNames[] = {
#define FAULT_ENTRY_NAME(name) #name,
    CRYPTOKI_FUNCTIONS(FAULT_ENTRY_NAME)
#undef FAULT_ENTRY_NAME
};

// The calls of a function that a failure is for; empty: all of them.
struct TRole {
    std::optional<CK_OBJECT_CLASS> objectClass;
    std::optional<CK_ATTRIBUTE_TYPE> attribute;
};

struct TFailure {
    int entry = 0;
    TRole role;
    CK_RV rv = CKR_OK;
    unsigned firstCall = 0, lastCall = 0;  // 0: every call
    unsigned calls = 0;                    // in its role, since C_Initialize
};

// What a call is about, as far as a role can tell.
struct TCallRole {
    std::optional<CK_OBJECT_CLASS> objectClass;
    const CK_ATTRIBUTE* attributes = nullptr;
    CK_ULONG count = 0;
};

// The names a role is spelled with.
const std::pair<const char*, unsigned long> RoleNames[] = {
    {"CKO_DATA", CKO_DATA},
    {"CKO_CERTIFICATE", CKO_CERTIFICATE},
    {"CKO_PUBLIC_KEY", CKO_PUBLIC_KEY},
    {"CKO_PRIVATE_KEY", CKO_PRIVATE_KEY},
    {"CKA_CLASS", CKA_CLASS},
    {"CKA_TOKEN", CKA_TOKEN},
    {"CKA_PRIVATE", CKA_PRIVATE},
    {"CKA_LABEL", CKA_LABEL},
    {"CKA_VALUE", CKA_VALUE},
    {"CKA_CERTIFICATE_TYPE", CKA_CERTIFICATE_TYPE},
    {"CKA_ISSUER", CKA_ISSUER},
    {"CKA_SERIAL_NUMBER", CKA_SERIAL_NUMBER},
    {"CKA_KEY_TYPE", CKA_KEY_TYPE},
    {"CKA_SUBJECT", CKA_SUBJECT},
    {"CKA_ID", CKA_ID},
    {"CKA_MODULUS", CKA_MODULUS},
    {"CKA_MODULUS_BITS", CKA_MODULUS_BITS},
    {"CKA_EC_PARAMS", CKA_EC_PARAMS},
    {"CKA_EC_POINT", CKA_EC_POINT},
};

struct TConfig {
    std::vector<TFailure> failures;
    std::set<int> nulls;
    bool listFails = false, vendorKey = false, batchInvalid = false, batchBare = false, locks = false,
         blankSerial = false, blankLabel = false;
    std::optional<unsigned long> finalTryAfter;  // wrong PINs
    CK_RV readWriteRefusal = CKR_OK;
    unsigned long signalAt = 0, goneFrom = 0, delayMicroseconds = 0;
    int signalNumber = 0;
    std::optional<unsigned long> absentSlot;
    std::map<unsigned long, std::string> presentWhile;  // slot index: the file its token follows
    bool slotEvents = false;
    std::optional<std::string> description;
    std::optional<std::string> serial;
    std::optional<std::string> libraryDescription;
    std::optional<std::string> padPin;
    std::optional<std::string> countLowLabel;  // empty: every token
    std::map<CK_OBJECT_CLASS, CK_RV> fixedIds;
    std::set<CK_OBJECT_CLASS> ignoredIds;
    std::map<int, unsigned long> delayOf;  // microseconds, by entry
};

TConfig config;
unsigned long reportedCalls[EntryCount];  // since the function list was given out, for the count file
unsigned long wrongPins = 0;
bool locked = false;
unsigned long writeCalls = 0;  // calls since the first call that changes the token; 0 before
// The slots of present: as C_Initialize or the last C_WaitForSlotEvent found them, a token in each or not.
std::map<CK_SLOT_ID, bool> eventSlots;

int EntryIndex(const std::string& name)
{
    for (int i = 0; i < EntryCount; ++i)
        if (name == EntryNames[i])
            return i;
    std::fprintf(stderr, "fault module: unknown function %s\n", name.c_str());
    std::abort();
}

unsigned long RoleValue(const std::string& name)
{
    for (const auto& [known, value] : RoleNames)
        if (name == known)
            return value;
    std::fprintf(stderr, "fault module: unknown role %s\n", name.c_str());
    std::abort();
}

// "N" or "N-M" at text into failure's range of calls.
void ReadCallRange(const char* text, TFailure& failure)
{
    char* rest = nullptr;
    failure.firstCall = failure.lastCall = static_cast<unsigned>(std::strtoul(text, &rest, 10));
    if (*rest == '-')
        failure.lastCall = static_cast<unsigned>(std::strtoul(rest + 1, nullptr, 10));
}

// "NAME=VALUE@N-M" or "NAME[ROLE#N-M]=VALUE", the ranges optional.
TFailure ReadFailure(const std::string& arg)
{
    const std::size_t eq = arg.find('=');
    std::string target = arg.substr(0, eq);
    TFailure failure;
    char* rest = nullptr;
    failure.rv = std::strtoul(arg.c_str() + eq + 1, &rest, 0);
    if (*rest == '@')
        ReadCallRange(rest + 1, failure);
    if (const std::size_t bracket = target.find('['); bracket != std::string::npos) {
        std::string role = target.substr(bracket + 1, target.find(']') - bracket - 1);
        target.resize(bracket);
        if (const std::size_t hash = role.find('#'); hash != std::string::npos) {
            ReadCallRange(role.c_str() + hash + 1, failure);
            role.resize(hash);
        }
        for (std::size_t start = 0; start <= role.size();) {
            const std::size_t plus = std::min(role.find('+', start), role.size());
            const std::string name = role.substr(start, plus - start);
            (name.starts_with("CKO_") ? failure.role.objectClass : failure.role.attribute) = RoleValue(name);
            start = plus + 1;
        }
    }
    failure.entry = EntryIndex(target);
    return failure;
}

void ReadConfig()
{
    config = TConfig{};
    wrongPins = 0;
    locked = false;
    eventSlots.clear();
    writeCalls = 0;
    const char* text = std::getenv("P11FAULT");
    std::string all = text != nullptr ? text : "";
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(',', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string item = all.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = item.find(':');
        const std::string word = item.substr(0, colon), arg = colon == std::string::npos ? "" : item.substr(colon + 1);
        if (word == "fail") {
            config.failures.push_back(ReadFailure(arg));
        } else if (word == "fixedid") {
            config.fixedIds[std::strtoul(arg.c_str(), nullptr, 0)] =
                std::strtoul(arg.c_str() + arg.find('=') + 1, nullptr, 0);
        } else if (word == "ignoreid") {
            config.ignoredIds.insert(std::strtoul(arg.c_str(), nullptr, 0));
        } else if (word == "null") {
            config.nulls.insert(EntryIndex(arg));
        } else if (word == "listfail") {
            config.listFails = true;
        } else if (word == "finaltry") {
            config.finalTryAfter = std::strtoul(arg.c_str(), nullptr, 10);
        } else if (word == "countlow") {
            config.countLowLabel = arg;
        } else if (word == "locks") {
            config.locks = true;
        } else if (word == "rwfail") {
            config.readWriteRefusal = std::strtoul(arg.c_str(), nullptr, 0);
        } else if (word == "blankserial") {
            config.blankSerial = true;
        } else if (word == "blanklabel") {
            config.blankLabel = true;
        } else if (word == "vendorkey") {
            config.vendorKey = true;
        } else if (word == "absent") {
            config.absentSlot = std::strtoul(arg.c_str(), nullptr, 10);
        } else if (word == "present") {
            config.presentWhile[std::strtoul(arg.c_str(), nullptr, 10)] = arg.substr(arg.find('=') + 1);
        } else if (word == "slotevents") {
            config.slotEvents = true;
        } else if (word == "pinpad") {
            config.padPin = arg;
        } else if (word == "desc") {
            config.description = arg;
        } else if (word == "serial") {
            config.serial = arg;
        } else if (word == "signal") {
            config.signalNumber = static_cast<int>(std::strtol(arg.c_str(), nullptr, 10));
            config.signalAt = std::strtoul(arg.c_str() + arg.find('@') + 1, nullptr, 10);
        } else if (word == "gone") {
            config.goneFrom = std::strtoul(arg.c_str(), nullptr, 10);
        } else if (word == "delay" && arg.find('=') != std::string::npos) {
            config.delayOf[EntryIndex(arg.substr(0, arg.find('=')))] =
                std::strtoul(arg.c_str() + arg.find('=') + 1, nullptr, 10);
        } else if (word == "library") {
            config.libraryDescription = arg;
        } else if (word == "delay") {
            config.delayMicroseconds = std::strtoul(arg.c_str(), nullptr, 10);
        } else if (word == "batchinvalid") {
            config.batchInvalid = true;
        } else if (word == "batchbare") {
            config.batchBare = true;
        } else if (!word.empty()) {
            std::fprintf(stderr, "fault module: unknown directive %s\n", word.c_str());
            std::abort();
        }
    }
}

CK_FUNCTION_LIST& Real()
{
    static CK_FUNCTION_LIST_PTR real = [] {
        const char* path = std::getenv("P11FAULT_MODULE");
        void* module = dlopen(path != nullptr ? path : "/usr/lib/softhsm/libsofthsm2.so", RTLD_NOW | RTLD_LOCAL);
        auto getList =
            module != nullptr ? reinterpret_cast<CK_C_GetFunctionList>(dlsym(module, "C_GetFunctionList")) : nullptr;
        CK_FUNCTION_LIST_PTR list = nullptr;
        if (getList == nullptr || getList(&list) != CKR_OK) {
            std::fprintf(stderr, "fault module: cannot load the real module\n");
            std::abort();
        }
        return list;
    }();
    return *real;
}

bool Plays(const TCallRole& call, const TRole& role)
{
    if (role.objectClass && call.objectClass != role.objectClass)
        return false;
    return !role.attribute || std::any_of(call.attributes, call.attributes + call.count, [&](const CK_ATTRIBUTE& a) {
        return a.type == *role.attribute;
    });
}

bool NamesAClass(int index)
{
    return std::any_of(config.failures.begin(), config.failures.end(),
                       [&](const TFailure& failure) { return failure.entry == index && failure.role.objectClass; });
}

// The class of the object a call of index is about, asked of the real module only when a failure
// of that function names a class.
std::optional<CK_OBJECT_CLASS> ObjectClass(int index, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object)
{
    CK_OBJECT_CLASS objectClass = 0;
    CK_ATTRIBUTE attribute{CKA_CLASS, &objectClass, sizeof objectClass};
    if (!NamesAClass(index) || Real().C_GetAttributeValue(session, object, &attribute, 1) != CKR_OK)
        return std::nullopt;
    return objectClass;
}

TCallRole TemplateRole(const CK_ATTRIBUTE* attributes, CK_ULONG count)
{
    TCallRole call{std::nullopt, attributes, count};
    for (CK_ULONG i = 0; i < count; ++i)
        if (attributes[i].type == CKA_CLASS && attributes[i].pValue != nullptr &&
            attributes[i].ulValueLen == sizeof(CK_OBJECT_CLASS)) {
            CK_OBJECT_CLASS objectClass = 0;
            std::memcpy(&objectClass, attributes[i].pValue, sizeof objectClass);
            call.objectClass = objectClass;
        }
    return call;
}

// Counts the call and tells whether it is to fail instead of being forwarded.
std::optional<CK_RV> Injected(int index, const TCallRole& call = {})
{
    ++reportedCalls[index];
    if (config.delayMicroseconds != 0)
        usleep(static_cast<useconds_t>(config.delayMicroseconds));
    if (const auto delay = config.delayOf.find(index); delay != config.delayOf.end())
        usleep(static_cast<useconds_t>(delay->second));
    if (writeCalls == 0 && (index == I_C_CreateObject || index == I_C_SetAttributeValue || index == I_C_DestroyObject))
        writeCalls = 1;
    else if (writeCalls != 0)
        ++writeCalls;
    if (writeCalls != 0 && writeCalls == config.signalAt)
        kill(getpid(), config.signalNumber);
    if (writeCalls != 0 && config.goneFrom != 0 && writeCalls >= config.goneFrom)
        return CKR_DEVICE_REMOVED;
    std::optional<CK_RV> injected;
    for (TFailure& failure : config.failures) {
        if (failure.entry != index || !Plays(call, failure.role))
            continue;
        const unsigned n = ++failure.calls;
        if (!injected && (failure.firstCall == 0 || (n >= failure.firstCall && n <= failure.lastCall)))
            injected = failure.rv;
    }
    return injected;
}

template <int Index, auto Entry, class Fn>
struct TForward;

template <int Index, auto Entry, class... Args>
struct TForward<Index, Entry, CK_RV(CK_CALL_SPEC*)(Args...)> {
    static CK_RV CK_CALL_SPEC Call(Args... args) { return CallInRole({}, args...); }

    static CK_RV CallInRole(const TCallRole& role, Args... args)
    {
        if (std::optional<CK_RV> rv = Injected(Index, role))
            return *rv;
        return (Real().*Entry)(args...);
    }
};

#define FAULT_FORWARD(name) TForward<I_##name, &CK_FUNCTION_LIST::name, CK_##name>::Call
#define FAULT_FORWARD_IN_ROLE(name) TForward<I_##name, &CK_FUNCTION_LIST::name, CK_##name>::CallInRole

bool TokenPulled(CK_SLOT_ID slot);

CK_RV CK_CALL_SPEC Initialize(CK_VOID_PTR args)
{
    ReadConfig();
    const CK_RV rv = FAULT_FORWARD(C_Initialize)(args);
    CK_SLOT_ID slots[16];
    CK_ULONG count = 16;
    if (!config.presentWhile.empty() && Real().C_GetSlotList(CK_FALSE, slots, &count) == CKR_OK)
        for (const auto& [index, file] : config.presentWhile)
            if (index < count)
                eventSlots[slots[index]] = !TokenPulled(slots[index]);
    return rv;
}

// field reads "\t  TEXT", then blanks and NULs by turns.
template <std::size_t N>
void FillPadded(CK_UTF8CHAR (&field)[N], const std::string& text)
{
    std::memset(field, ' ', N);
    const std::string padded = "\t  " + text;
    std::memcpy(field, padded.data(), std::min(padded.size(), N));
    for (std::size_t i = padded.size() + 1; i < N; i += 2)
        field[i] = 0;
}

CK_RV CK_CALL_SPEC GetInfo(CK_INFO_PTR info)
{
    const CK_RV rv = FAULT_FORWARD(C_GetInfo)(info);
    if (rv == CKR_OK && config.libraryDescription) {
        std::memset(info->libraryDescription, ' ', sizeof info->libraryDescription);
        std::memcpy(info->libraryDescription, config.libraryDescription->data(),
                    std::min(config.libraryDescription->size(), sizeof info->libraryDescription));
    }
    return rv;
}

// The slot's index in the real module's slot list, none when it lists no such slot.
std::optional<unsigned long> SlotIndex(CK_SLOT_ID slot)
{
    CK_SLOT_ID slots[16];
    CK_ULONG count = 16;
    if (Real().C_GetSlotList(CK_FALSE, slots, &count) != CKR_OK)
        return std::nullopt;
    for (CK_ULONG i = 0; i < count; ++i)
        if (slots[i] == slot)
            return i;
    return std::nullopt;
}

// Whether present: takes the token of slot away at this moment.
bool TokenPulled(CK_SLOT_ID slot)
{
    if (config.presentWhile.empty())
        return false;
    const std::optional<unsigned long> index = SlotIndex(slot);
    const auto file = index ? config.presentWhile.find(*index) : config.presentWhile.end();
    return file != config.presentWhile.end() && access(file->second.c_str(), F_OK) != 0;
}

CK_RV CK_CALL_SPEC GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR list, CK_ULONG_PTR count)
{
    if (std::optional<CK_RV> rv = Injected(I_C_GetSlotList))
        return *rv;
    if (tokenPresent == CK_FALSE || config.presentWhile.empty())
        return Real().C_GetSlotList(tokenPresent, list, count);
    CK_SLOT_ID all[16];
    CK_ULONG allCount = 16;
    if (const CK_RV rv = Real().C_GetSlotList(CK_TRUE, all, &allCount); rv != CKR_OK)
        return rv;
    std::vector<CK_SLOT_ID> present;
    std::copy_if(all, all + allCount, std::back_inserter(present), [](CK_SLOT_ID slot) { return !TokenPulled(slot); });
    const CK_ULONG room = *count;
    *count = present.size();
    if (list == nullptr)
        return CKR_OK;
    if (room < present.size())
        return CKR_BUFFER_TOO_SMALL;
    std::copy(present.begin(), present.end(), list);
    return CKR_OK;
}

CK_RV CK_CALL_SPEC GetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO_PTR info)
{
    const CK_RV rv = FAULT_FORWARD(C_GetSlotInfo)(slot, info);
    if (rv != CKR_OK)
        return rv;
    if (config.description)
        FillPadded(info->slotDescription, *config.description);
    if ((config.absentSlot && SlotIndex(slot) == config.absentSlot) || TokenPulled(slot))
        info->flags &= ~CKF_TOKEN_PRESENT;
    return rv;
}

CK_RV CK_CALL_SPEC WaitForSlotEvent(CK_FLAGS flags, CK_SLOT_ID_PTR slot, CK_VOID_PTR reserved)
{
    if (!config.slotEvents)
        return FAULT_FORWARD(C_WaitForSlotEvent)(flags, slot, reserved);
    if (std::optional<CK_RV> rv = Injected(I_C_WaitForSlotEvent))
        return *rv;
    if ((flags & CKF_DONT_BLOCK) == 0)
        return CKR_FUNCTION_NOT_SUPPORTED;
    CK_SLOT_ID slots[16];
    CK_ULONG count = 16;
    if (Real().C_GetSlotList(CK_FALSE, slots, &count) != CKR_OK)
        return CKR_FUNCTION_FAILED;
    for (const auto& [index, file] : config.presentWhile) {
        if (index >= count)
            continue;
        const bool present = !TokenPulled(slots[index]);
        const bool changed = eventSlots[slots[index]] != present;
        eventSlots[slots[index]] = present;
        if (changed) {
            *slot = slots[index];
            return CKR_OK;
        }
    }
    return CKR_NO_EVENT;
}

bool FinalTry()
{
    return config.finalTryAfter && wrongPins >= *config.finalTryAfter;
}

CK_RV CK_CALL_SPEC OpenSession(CK_SLOT_ID slot, CK_FLAGS flags, CK_VOID_PTR application, CK_NOTIFY notify,
                               CK_SESSION_HANDLE_PTR session)
{
    if (TokenPulled(slot)) {
        if (std::optional<CK_RV> rv = Injected(I_C_OpenSession))
            return *rv;
        return CKR_TOKEN_NOT_PRESENT;
    }
    if ((flags & CKF_RW_SESSION) != 0 && config.readWriteRefusal != CKR_OK) {
        if (std::optional<CK_RV> rv = Injected(I_C_OpenSession))
            return *rv;
        return config.readWriteRefusal;
    }
    return FAULT_FORWARD(C_OpenSession)(slot, flags, application, notify, session);
}

CK_RV CK_CALL_SPEC GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info)
{
    if (TokenPulled(slot)) {
        if (std::optional<CK_RV> rv = Injected(I_C_GetTokenInfo))
            return *rv;
        return CKR_TOKEN_NOT_PRESENT;
    }
    const CK_RV rv = FAULT_FORWARD(C_GetTokenInfo)(slot, info);
    if (rv == CKR_OK && FinalTry())
        info->flags |= CKF_USER_PIN_FINAL_TRY;
    if (rv == CKR_OK && config.countLowLabel) {
        std::string label(reinterpret_cast<const char*>(info->label), sizeof info->label);
        label.erase(label.find_last_not_of(' ') + 1);
        if (config.countLowLabel->empty() || label == *config.countLowLabel)
            info->flags |= CKF_USER_PIN_COUNT_LOW;
    }

    if (rv == CKR_OK && config.padPin)
        info->flags |= CKF_PROTECTED_AUTHENTICATION_PATH;
    if (rv == CKR_OK && config.blankSerial)
        std::memset(info->serialNumber, ' ', sizeof info->serialNumber);
    if (rv == CKR_OK && config.serial)
        FillPadded(info->serialNumber, *config.serial);
    if (rv == CKR_OK && config.blankLabel)
        std::memset(info->label, ' ', sizeof info->label);
    return rv;
}

CK_RV CK_CALL_SPEC Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG length)
{
    if (pin == nullptr && config.padPin) {
        pin = reinterpret_cast<CK_UTF8CHAR_PTR>(config.padPin->data());
        length = config.padPin->size();
    }
    if (locked)
        return CKR_PIN_LOCKED;
    const bool finalTry = FinalTry();
    const CK_RV rv = FAULT_FORWARD(C_Login)(session, user, pin, length);
    wrongPins += rv == CKR_PIN_INCORRECT;
    locked = config.locks && finalTry && rv == CKR_PIN_INCORRECT;
    return rv;
}

CK_RV CK_CALL_SPEC GetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR attributes,
                                     CK_ULONG count)
{
    const TCallRole role{ObjectClass(I_C_GetAttributeValue, session, object), attributes, count};
    if (count > 1 && (config.batchInvalid || config.batchBare)) {
        if (std::optional<CK_RV> rv = Injected(I_C_GetAttributeValue, role))
            return *rv;
        for (CK_ULONG i = 0; i < count && config.batchInvalid; ++i)
            attributes[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
        return CKR_ATTRIBUTE_TYPE_INVALID;
    }
    const CK_RV rv = FAULT_FORWARD_IN_ROLE(C_GetAttributeValue)(role, session, object, attributes, count);
    // A batch with an absent attribute still carries the values of the others.
    if (!config.vendorKey || (rv != CKR_OK && rv != CKR_ATTRIBUTE_TYPE_INVALID && rv != CKR_ATTRIBUTE_SENSITIVE))
        return rv;
    for (CK_ULONG i = 0; i < count; ++i)
        if (attributes[i].type == CKA_KEY_TYPE && attributes[i].pValue != nullptr &&
            attributes[i].ulValueLen == sizeof(CK_KEY_TYPE)) {
            const CK_KEY_TYPE vendor = 0x80420131;
            std::memcpy(attributes[i].pValue, &vendor, sizeof vendor);
        }
    return rv;
}

CK_RV CK_CALL_SPEC SetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR attributes,
                                     CK_ULONG count)
{
    const TCallRole role{ObjectClass(I_C_SetAttributeValue, session, object), attributes, count};
    CK_OBJECT_CLASS objectClass = 0;
    CK_ATTRIBUTE classAttribute{CKA_CLASS, &objectClass, sizeof objectClass};
    const bool setsId =
        std::any_of(attributes, attributes + count, [](const CK_ATTRIBUTE& a) { return a.type == CKA_ID; });
    if (setsId && (!config.fixedIds.empty() || !config.ignoredIds.empty()) &&
        Real().C_GetAttributeValue(session, object, &classAttribute, 1) == CKR_OK) {
        auto fixed = config.fixedIds.find(objectClass);
        if (fixed != config.fixedIds.end()) {
            Injected(I_C_SetAttributeValue, role);
            return fixed->second;
        }
        if (config.ignoredIds.count(objectClass) != 0) {
            Injected(I_C_SetAttributeValue, role);
            return CKR_OK;
        }
    }
    return FAULT_FORWARD_IN_ROLE(C_SetAttributeValue)(role, session, object, attributes, count);
}

CK_RV CK_CALL_SPEC CreateObject(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR attributes, CK_ULONG count,
                                CK_OBJECT_HANDLE_PTR object)
{
    return FAULT_FORWARD_IN_ROLE(C_CreateObject)(TemplateRole(attributes, count), session, attributes, count, object);
}

CK_RV CK_CALL_SPEC DestroyObject(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object)
{
    const TCallRole role{ObjectClass(I_C_DestroyObject, session, object)};
    return FAULT_FORWARD_IN_ROLE(C_DestroyObject)(role, session, object);
}

CK_RV CK_CALL_SPEC FindObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR attributes, CK_ULONG count)
{
    return FAULT_FORWARD_IN_ROLE(C_FindObjectsInit)(TemplateRole(attributes, count), session, attributes, count);
}

CK_FUNCTION_LIST& Own()
{
    static CK_FUNCTION_LIST own = [] {
        CK_FUNCTION_LIST list{};
        list.version = CK_VERSION{2, 20};
#define FAULT_OWN_ENTRY(name) list.name = FAULT_FORWARD(name);
        CRYPTOKI_FUNCTIONS(FAULT_OWN_ENTRY)
#undef FAULT_OWN_ENTRY
        list.C_Initialize = Initialize;
        list.C_GetInfo = GetInfo;
        list.C_GetSlotList = GetSlotList;
        list.C_GetSlotInfo = GetSlotInfo;
        list.C_WaitForSlotEvent = WaitForSlotEvent;
        list.C_OpenSession = OpenSession;
        list.C_GetTokenInfo = GetTokenInfo;
        list.C_Login = Login;
        list.C_GetAttributeValue = GetAttributeValue;
        list.C_SetAttributeValue = SetAttributeValue;
        list.C_CreateObject = CreateObject;
        list.C_DestroyObject = DestroyObject;
        list.C_FindObjectsInit = FindObjectsInit;
        return list;
    }();
    return own;
}

struct TCountReport {
    ~TCountReport()
    {
        const char* path = std::getenv("P11FAULT_COUNT_FILE");
        if (path == nullptr)
            return;
        std::FILE* file = std::fopen(path, "w");
        if (file == nullptr)
            return;
        unsigned long total = 0;
        for (unsigned long calls : reportedCalls)
            total += calls;
        std::fprintf(file, "%lu\n", total);
        for (int i = 0; i < EntryCount; ++i)
            if (reportedCalls[i] != 0)
                std::fprintf(file, "%s %lu\n", EntryNames[i], reportedCalls[i]);
        std::fclose(file);
    }
} countReport;
}  // namespace

#ifndef FAULT_NO_FUNCTION_LIST
FAULT_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list)
{
    ReadConfig();
    std::fill(std::begin(reportedCalls), std::end(reportedCalls), 0UL);
    reportedCalls[I_C_GetFunctionList] = 1;
    if (config.listFails)
        return CKR_GENERAL_ERROR;
    // A fresh copy each time, so that every load sees the directives of its moment.
    static CK_FUNCTION_LIST given;
    given = Own();
    given.C_GetFunctionList = C_GetFunctionList;
#define FAULT_NULL_ENTRY(name)                                                                                         \
    if (config.nulls.count(I_##name))                                                                                  \
        given.name = nullptr;
    CRYPTOKI_FUNCTIONS(FAULT_NULL_ENTRY)
#undef FAULT_NULL_ENTRY
    *list = &given;
    return CKR_OK;
}
#endif

// The exported names of what this program calls, for loaders that use them.
#define FAULT_EXPORT_AS(name, params, args)                                                                            \
    FAULT_EXPORT CK_RV name params                                                                                     \
    {                                                                                                                  \
        return Own().name args;                                                                                        \
    }

FAULT_EXPORT_AS(C_Initialize, (CK_VOID_PTR a), (a))
FAULT_EXPORT_AS(C_Finalize, (CK_VOID_PTR a), (a))
FAULT_EXPORT_AS(C_GetInfo, (CK_INFO_PTR i), (i))
FAULT_EXPORT_AS(C_GetSlotList, (CK_BBOOL p, CK_SLOT_ID_PTR l, CK_ULONG_PTR n), (p, l, n))
FAULT_EXPORT_AS(C_WaitForSlotEvent, (CK_FLAGS f, CK_SLOT_ID_PTR s, CK_VOID_PTR r), (f, s, r))
#ifndef FAULT_NO_SLOT_INFO
FAULT_EXPORT_AS(C_GetSlotInfo, (CK_SLOT_ID s, CK_SLOT_INFO_PTR i), (s, i))
#endif
FAULT_EXPORT_AS(C_GetTokenInfo, (CK_SLOT_ID s, CK_TOKEN_INFO_PTR i), (s, i))
FAULT_EXPORT_AS(C_OpenSession, (CK_SLOT_ID s, CK_FLAGS f, CK_VOID_PTR a, CK_NOTIFY n, CK_SESSION_HANDLE_PTR h),
                (s, f, a, n, h))
FAULT_EXPORT_AS(C_CloseSession, (CK_SESSION_HANDLE h), (h))
FAULT_EXPORT_AS(C_GetSessionInfo, (CK_SESSION_HANDLE h, CK_SESSION_INFO_PTR i), (h, i))
FAULT_EXPORT_AS(C_Login, (CK_SESSION_HANDLE h, CK_USER_TYPE u, CK_UTF8CHAR_PTR p, CK_ULONG n), (h, u, p, n))
FAULT_EXPORT_AS(C_CreateObject, (CK_SESSION_HANDLE h, CK_ATTRIBUTE_PTR t, CK_ULONG n, CK_OBJECT_HANDLE_PTR o),
                (h, t, n, o))
FAULT_EXPORT_AS(C_DestroyObject, (CK_SESSION_HANDLE h, CK_OBJECT_HANDLE o), (h, o))
FAULT_EXPORT_AS(C_GetAttributeValue, (CK_SESSION_HANDLE h, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_PTR t, CK_ULONG n),
                (h, o, t, n))
FAULT_EXPORT_AS(C_SetAttributeValue, (CK_SESSION_HANDLE h, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_PTR t, CK_ULONG n),
                (h, o, t, n))
FAULT_EXPORT_AS(C_FindObjectsInit, (CK_SESSION_HANDLE h, CK_ATTRIBUTE_PTR t, CK_ULONG n), (h, t, n))
FAULT_EXPORT_AS(C_FindObjects, (CK_SESSION_HANDLE h, CK_OBJECT_HANDLE_PTR o, CK_ULONG m, CK_ULONG_PTR n), (h, o, m, n))
FAULT_EXPORT_AS(C_FindObjectsFinal, (CK_SESSION_HANDLE h), (h))
