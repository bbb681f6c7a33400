#include <limits>

#include "common/Errors.h"
#include "common/Wipe.h"
#include "token/Pkcs11Session.h"
#include "token/Pkcs11Token.h"
#include "token/TokenOps.h"

namespace {
// Logs in as the user and wipes the PIN right after the call, whatever its outcome.
CK_RV LoginAndWipe(TPKCS11Session& session, std::string& pin)
{
    TWipeOnExit wipe(pin);
    return session.Login(CKU_USER, pin);
}

// The dialog's length limit; a maximum that does not fit it counts as no limit.
int DialogPinLimit(TPKCS11Token& token)
{
    const CK_ULONG maxLen = token.GetMaxPinLen();
    return maxLen > static_cast<CK_ULONG>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(maxLen);
}

bool FinalTryReported(TPKCS11Token& token)
{
    // The final-try flag must come fresh from the token, never from the cached copy.
    const bool caching = token.GetCacheTokenInfo();
    token.SetCacheTokenInfo(false);
    CK_TOKEN_INFO info{};
    const bool read = token.GetTokenInfo(info);
    token.SetCacheTokenInfo(caching);
    return read && (info.flags & CKF_USER_PIN_FINAL_TRY) != 0;
}
}

void EnsureLogin(TPKCS11Token& token, TPKCS11Session& session, const std::string* commandLinePin,
                 TLoginPort& port)
{
    if (session.GetLoggedIn())
        return;
    std::string pin;
    TWipeOnExit wipe(pin);  // also what a cancelled dialog may have left
    auto askAndLogin = [&] {
        if (!port.AskPin(DialogPinLimit(token), pin))
            throw ESilentAbort();
        return LoginAndWipe(session, pin);
    };
    CK_RV login;
    if (commandLinePin != nullptr) {
        pin = *commandLinePin;
        login = LoginAndWipe(session, pin);
    } else {
        login = askAndLogin();
    }
    while (login != CKR_OK) {
        if (login != CKR_PIN_INCORRECT) {
            port.ShowError("Помилка: " + RVToString(login));
            throw ESilentAbort();
        }
        port.ShowError(FinalTryReported(token) ? "Помилка: Неправильний ПІН-код.\r\nЗалишилась остання спроба!"
                                               : "Помилка: Неправильний ПІН-код");
        login = askAndLogin();
    }
}
