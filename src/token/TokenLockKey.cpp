// SPDX-License-Identifier: Apache-2.0
#include "token/TokenLockKey.h"

#include <algorithm>
#include <cstdio>

#include "p11/Pkcs11Token.h"
#include "p11/TokenError.h"

namespace {
void AppendHex(std::string& key, const CK_UTF8CHAR* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        key += hex;
    }
}
}

std::string TokenLockKey(const CK_TOKEN_INFO& info, CK_SLOT_ID slot)
{
    std::string key = "tokencert-";
    AppendHex(key, info.manufacturerID, sizeof info.manufacturerID);
    AppendHex(key, info.model, sizeof info.model);
    AppendHex(key, info.serialNumber, sizeof info.serialNumber);
    const bool blankSerial = std::all_of(std::begin(info.serialNumber), std::end(info.serialNumber),
                                         [](CK_UTF8CHAR c) { return c == ' ' || c == '\0'; });
    if (blankSerial) {
        char slotHex[2 * sizeof(CK_SLOT_ID) + 2];
        std::snprintf(slotHex, sizeof slotHex, "-%llx", static_cast<unsigned long long>(slot));
        key += slotHex;
        AppendHex(key, info.label, sizeof info.label);
    }
    return key;
}

std::string TokenLockKey(TPKCS11Token& token)
{
    CK_TOKEN_INFO info{};
    if (!token.GetTokenInfo(info))
        throw ETokenError("C_GetTokenInfo refused");
    return TokenLockKey(info, token.SlotID());
}
