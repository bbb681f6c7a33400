// SPDX-License-Identifier: Apache-2.0
#include "p11/Pkcs11Token.h"
#include "token/TokenOps.h"

TPinState ReadPinState(TPKCS11Token& token)
{
    // The final-try flag must come fresh from the token, never from the cached copy.
    CK_TOKEN_INFO info{};
    if (!token.ReadTokenInfo(info))
        return {};
    return {(info.flags & CKF_USER_PIN_FINAL_TRY) != 0, (info.flags & CKF_USER_PIN_COUNT_LOW) != 0,
            (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0, info.ulMaxPinLen};
}
