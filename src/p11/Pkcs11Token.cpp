// SPDX-License-Identifier: Apache-2.0
#include "p11/Pkcs11Token.h"

#include "p11/Pkcs11Session.h"

bool TPKCS11Token::GetTokenInfo(CK_TOKEN_INFO& info)
{
    // A copy exists only after a read returned CKR_OK or one came in through the constructor; a
    // failed read stores nothing, so the next call asks the module again.
    if (FTokenInfo) {
        info = *FTokenInfo;
        return true;
    }
    return ReadTokenInfo(info);
}

bool TPKCS11Token::ReadTokenInfo(CK_TOKEN_INFO& info)
{
    if (P11_CALL(C_GetTokenInfo, FSlotID, &info) != CKR_OK)
        return false;
    FTokenInfo = info;
    return true;
}

bool TPKCS11Token::GetLoginRequired()
{
    CK_TOKEN_INFO info{};
    // A failed read and a clear flag both give false.
    return GetTokenInfo(info) && (info.flags & CKF_LOGIN_REQUIRED) != 0;
}

std::unique_ptr<TPKCS11Session> TPKCS11Token::OpenSession(CK_FLAGS flags)
{
    CK_SESSION_HANDLE handle = 0;
    P11_CHECK(C_OpenSession, FSlotID, flags, nullptr, nullptr, &handle);
    return std::make_unique<TPKCS11Session>(Functions(), handle);
}
