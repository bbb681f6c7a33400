// SPDX-License-Identifier: Apache-2.0
#include "token/TokenLockKey.h"

#include <cstdio>

#include "p11/Pkcs11Token.h"
#include "p11/TokenError.h"
#include "token/TokenFieldText.h"

namespace {
// text in hex, padded with blanks to width bytes: a token whose fields come padded with blanks
// keeps the name it had before its fields were trimmed, and one padded otherwise (NULs, blanks
// in front) is named alike.
void AppendField(std::string& key, const std::string& text, std::size_t width)
{
    const std::string padded = text + std::string(width - text.size(), ' ');
    for (const char c : padded) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        key += hex;
    }
}
}  // namespace

std::string TokenLockKey(const CK_TOKEN_INFO& info, CK_SLOT_ID slot)
{
    std::string key = "tokencert-";
    const std::string serial = SerialText(info);
    AppendField(key, FieldText(info.manufacturerID), sizeof info.manufacturerID);
    AppendField(key, FieldText(info.model), sizeof info.model);
    AppendField(key, serial, sizeof info.serialNumber);
    if (serial.empty()) {
        char slotHex[2 * sizeof(CK_SLOT_ID) + 2];
        std::snprintf(slotHex, sizeof slotHex, "-%llx", static_cast<unsigned long long>(slot));
        key += slotHex;
        AppendField(key, FieldText(info.label), sizeof info.label);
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
