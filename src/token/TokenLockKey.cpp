#include "token/TokenLockKey.h"

#include <cstdio>

#include "token/Pkcs11Token.h"

std::string TokenLockKey(TPKCS11Token& token)
{
    CK_TOKEN_INFO info{};
    if (!token.GetTokenInfo(info))
        throw ETokenError("C_GetTokenInfo refused");
    std::string key = "tokencert-";
    auto append = [&](const CK_UTF8CHAR* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
            key += hex;
        }
    };
    append(info.manufacturerID, sizeof info.manufacturerID);
    append(info.model, sizeof info.model);
    append(info.serialNumber, sizeof info.serialNumber);
    return key;
}
