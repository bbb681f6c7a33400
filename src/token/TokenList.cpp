// SPDX-License-Identifier: Apache-2.0
#include "p11/Pkcs11Library.h"
#include "p11/Pkcs11Session.h"
#include "p11/Pkcs11Token.h"
#include "token/TokenFieldText.h"
#include "token/TokenOps.h"

#include <algorithm>

namespace {
// A module's slots beyond this many are not listed: the window's key of an entry holds the
// module's position above them.
constexpr int SlotsPerModule = 1 << 16;

// The token first, so that a narrow list still shows it; the reader last.
std::string EntryText(const TTokenEntry& entry)
{
    // A label and a serial give, for example, "Key (123) — Reader". A serial alone gives "123 —
    // Reader", and with neither only the slot description is left.
    std::string token = entry.label;
    if (!entry.serial.empty())
        token += token.empty() ? entry.serial : " (" + entry.serial + ")";
    return token.empty() ? entry.slot : token + " — " + entry.slot;
}

void ReadTokens(TPKCS11Library& lib, int moduleIndex, std::vector<TTokenEntry>& entries)
{
    // Capping at SlotsPerModule keeps slotIndex below it, so that TokenKey can be split back into
    // its module and slot.
    const int count = std::min(lib.GetCountSlots(), SlotsPerModule);
    for (int i = 0; i < count; ++i) {
        TPKCS11Slot slot = lib.GetSlotByArrayIdx(i);
        CK_SLOT_INFO slotInfo{};
        // Slots whose information cannot be read are skipped, and so are slots without a token.
        if (!slot.GetSlotInfo(slotInfo) || (slotInfo.flags & CKF_TOKEN_PRESENT) == 0)
            continue;
        TTokenEntry entry;
        // The array index is kept alongside the slot ID, because ListedToken finds the slot again
        // by this index.
        entry.slotIndex = i;
        entry.slot = FieldText(slotInfo.slotDescription);
        entry.slotId = slot.SlotID();
        entry.moduleIndex = moduleIndex;
        // A token whose information cannot be read is still offered: the run reports why it fails.
        CK_TOKEN_INFO info{};
        if (slot.GetTokenInfo(info)) {
            // An uninitialised token holds no key pair; taking it would only say so.
            if ((info.flags & CKF_TOKEN_INITIALIZED) == 0)
                continue;
            entry.label = FieldText(info.label);
            entry.serial = SerialText(info);
            entry.manufacturer = FieldText(info.manufacturerID);
            entry.model = FieldText(info.model);
            entry.tokenInfo = info;
        }
        // When the token information could not be read, label and serial stay empty and the text
        // is just the slot description.
        entry.text = EntryText(entry);
        entries.push_back(std::move(entry));
    }
}
}  // namespace

int TokenKey(const TTokenEntry& entry)
{
    // For example, module 2 and slot 5 give 2 * 65536 + 5 = 131077, which TokenKeyModule and
    // TokenKeySlot split back into 2 and 5.
    return entry.moduleIndex * SlotsPerModule + entry.slotIndex;
}

int TokenKeyModule(int key)
{
    return key / SlotsPerModule;
}

int TokenKeySlot(int key)
{
    return key % SlotsPerModule;
}

std::vector<TTokenEntry> LoadTokenList(std::unique_ptr<TPKCS11Library>& lib, const std::string& moduleName)
{
    // The library is created on the first call. Later calls reuse it and clear its slot cache, so
    // that the slots are read anew.
    if (!lib)
        lib = std::make_unique<TPKCS11Library>(moduleName);
    else
        lib->ClearSlotCache();
    std::vector<TTokenEntry> entries;
    // With a single library, every entry takes module position 0.
    ReadTokens(*lib, 0, entries);
    return entries;
}

std::vector<TTokenEntry> LoadTokenList(std::optional<std::vector<TStartedModule>>& modules,
                                       const std::string& moduleName)
{
    // Modules are started once and kept across calls. Every reload clears each library's slot
    // cache before reading it.
    if (!modules)
        modules = StartModules(moduleName);
    std::vector<TTokenEntry> entries;
    for (std::size_t m = 0; m < modules->size(); ++m) {
        TPKCS11Library& lib = *(*modules)[m].library;
        lib.ClearSlotCache();
        ReadTokens(lib, static_cast<int>(m), entries);
    }
    // True only when entries come from at least two modules. On an empty list the predicate never
    // runs, so front() is not reached.
    const bool severalModules = std::any_of(entries.begin(), entries.end(), [&](const TTokenEntry& entry) {
        return entry.moduleIndex != entries.front().moduleIndex;
    });
    for (TTokenEntry& entry : entries) {
        // moduleIndex is the position m that was given to ReadTokens, so it indexes modules
        // directly.
        const TStartedModule& module = (*modules)[static_cast<std::size_t>(entry.moduleIndex)];
        // Without module information, the library fields keep their defaults.
        if (module.info) {
            entry.libraryDescription = FieldText(module.info->libraryDescription);
            entry.libraryManufacturer = FieldText(module.info->manufacturerID);
        }
        // Module names are added to the text only when the listed tokens come from more than one
        // module.
        if (severalModules) {
            entry.module = module.name;
            entry.text += " — модуль " + module.name;
        }
    }
    return entries;
}

std::vector<int> FindTokens(const std::vector<TTokenEntry>& entries, const std::string& wanted)
{
    // The wanted name is trimmed the same way the listed fields were, so padding does not stop a
    // match. An empty name matches nothing.
    const std::string name = TrimControlsAndBlanks(wanted);
    std::vector<int> positions;
    // Several entries can match, by label or by serial, so every position is returned.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!name.empty() && (entries[i].label == name || entries[i].serial == name))
            positions.push_back(static_cast<int>(i));
    return positions;
}

TTokenName ReadTokenName(TPKCS11Token& token)
{
    CK_TOKEN_INFO info{};
    // When the token information cannot be read, the name is empty.
    if (!token.GetTokenInfo(info))
        return {};
    return {FieldText(info.label), SerialText(info)};
}

std::unique_ptr<TPKCS11Token> ListedToken(TPKCS11Library& lib, const TTokenEntry& entry)
{
    // The slot is found again by its array index, and the token information saved at listing time
    // is passed along with it.
    return lib.GetSlotByArrayIdx(entry.slotIndex).ListedToken(entry.tokenInfo);
}
