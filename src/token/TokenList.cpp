#include <map>
#include <string_view>

#include "token/Pkcs11Library.h"
#include "token/Pkcs11Session.h"
#include "token/Pkcs11Token.h"
#include "token/TokenOps.h"

namespace {
// Slot descriptions, token labels and serial numbers are padded with blanks, sometimes with NULs.
std::string TrimControlsAndBlanks(std::string_view text)
{
    auto kept = [](char c) { return static_cast<unsigned char>(c) > 0x20; };
    std::size_t first = 0, last = text.size();
    while (first < last && !kept(text[first]))
        ++first;
    while (last > first && !kept(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

template <std::size_t N> std::string FieldText(const unsigned char (&field)[N])
{
    return TrimControlsAndBlanks(std::string_view(reinterpret_cast<const char*>(field), N));
}

// Two tokens of one kind in two readers may read the same; the serial number tells them apart.
void AddSerialWhereTextsRepeat(std::vector<TTokenEntry>& entries)
{
    std::map<std::string, int> uses;
    for (const TTokenEntry& entry : entries)
        ++uses[entry.text];
    for (TTokenEntry& entry : entries)
        if (uses[entry.text] > 1 && !entry.serial.empty())
            entry.text += " (№ " + entry.serial + ")";
}
}

std::vector<TTokenEntry> LoadTokenList(std::unique_ptr<TPKCS11Library>& lib, const std::string& moduleName)
{
    if (!lib) {
        lib = std::make_unique<TPKCS11Library>(moduleName);
        // The answer is kept for ModuleStartRefusal, which lets pass the one of a module that is
        // already initialised: that changes nothing.
        (void)lib->Initialize();
    } else {
        lib->ClearSlotCache();
    }
    std::vector<TTokenEntry> entries;
    const int count = lib->GetCountSlots();
    for (int i = 0; i < count; ++i) {
        TPKCS11Slot slot = lib->GetSlotByArrayIdx(i);
        if (!slot.GetTokenPresent())
            continue;
        const std::string description = TrimControlsAndBlanks(slot.GetDescription());
        TTokenEntry entry{description, i, {}, {}, description, {}, {}, slot.SlotID()};
        // A token whose information cannot be read is still offered: the run reports why it fails.
        CK_TOKEN_INFO info{};
        if (slot.GetTokenInfo(info)) {
            // An uninitialised token holds no key pair; taking it would only say so.
            if ((info.flags & CKF_TOKEN_INITIALIZED) == 0)
                continue;
            entry.label = FieldText(info.label);
            entry.serial = FieldText(info.serialNumber);
            entry.manufacturer = FieldText(info.manufacturerID);
            entry.model = FieldText(info.model);
            if (!entry.label.empty())
                entry.text += " — " + entry.label;
        }
        entries.push_back(std::move(entry));
    }
    AddSerialWhereTextsRepeat(entries);
    return entries;
}

CK_RV ModuleStartRefusal(const TPKCS11Library& lib)
{
    const CK_RV rv = lib.InitializeRV();
    return rv == CKR_CRYPTOKI_ALREADY_INITIALIZED ? CKR_OK : rv;
}

std::vector<int> FindTokens(const std::vector<TTokenEntry>& entries, const std::string& wanted)
{
    const std::string name = TrimControlsAndBlanks(wanted);
    std::vector<int> positions;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!name.empty() && (entries[i].label == name || entries[i].serial == name))
            positions.push_back(static_cast<int>(i));
    return positions;
}

std::unique_ptr<TPKCS11Token> GetSlotToken(TPKCS11Library& lib, int slotIndex)
{
    return lib.GetSlotByArrayIdx(slotIndex).GetToken();
}

std::unique_ptr<TPKCS11Session> OpenRWSession(TPKCS11Token& token)
{
    return token.OpenSession(CKF_SERIAL_SESSION | CKF_RW_SESSION);
}

std::unique_ptr<TPKCS11Session> OpenReadSession(TPKCS11Token& token)
{
    return token.OpenSession(CKF_SERIAL_SESSION);
}

void CloseSession(TPKCS11Session& session)
{
    (void)session.CloseSession();
}
