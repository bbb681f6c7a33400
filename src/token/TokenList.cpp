#include <string_view>

#include "token/Pkcs11Library.h"
#include "token/Pkcs11Session.h"
#include "token/Pkcs11Token.h"
#include "token/TokenOps.h"

namespace {
// Slot descriptions are padded with blanks, sometimes with NULs.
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
}

std::vector<TTokenEntry> LoadTokenList(std::unique_ptr<TPKCS11Library>& lib, const std::string& moduleName)
{
    if (!lib) {
        lib = std::make_unique<TPKCS11Library>(moduleName);
        // A module that is already initialised answers with an error that changes nothing.
        lib->Initialize();
    } else {
        lib->ClearSlotCache();
    }
    std::vector<TTokenEntry> entries;
    const int count = lib->GetCountSlots();
    for (int i = 0; i < count; ++i) {
        TPKCS11Slot slot = lib->GetSlotByArrayIdx(i);
        std::string text = TrimControlsAndBlanks(slot.GetDescription());
        if (slot.GetTokenPresent())
            entries.push_back(TTokenEntry{std::move(text), i});
    }
    return entries;
}

std::unique_ptr<TPKCS11Token> GetSlotToken(TPKCS11Library& lib, int slotIndex)
{
    return lib.GetSlotByArrayIdx(slotIndex).GetToken();
}

std::unique_ptr<TPKCS11Session> OpenRWSession(TPKCS11Token& token)
{
    return token.OpenSession(CKF_SERIAL_SESSION | CKF_RW_SESSION);
}

void CloseSession(TPKCS11Session& session)
{
    session.CloseSession();
}
