/*
 * Tests EnsureLogin on a fresh copy of the test token opened through the fault module.
 * TScriptedPort stands in for the PIN dialog: it hands out a scripted list of PINs and records
 * each prompt's length limit and each message shown. RunCase drives one table row and checks four
 * things: whether the call returned or threw ESilentAbort, the session's logged-in state, the
 * messages, and the prompts. Fault directives simulate the final-try flag, a locked PIN, vendor
 * return codes and unreadable session or token information.
 */
#include <gtest/gtest.h>

#include <deque>

#include "TestToken.h"
#include "common/Errors.h"
#include "token/Pkcs11Session.h"
#include "token/Pkcs11Token.h"
#include "token/TokenOps.h"

namespace {
// The exact texts EnsureLogin must show. The last-try message adds a CRLF and a second line to the
// plain wrong-PIN text.
constexpr const char* WrongPin = "Помилка: Неправильний ПІН-код";
constexpr const char* LastTry = "Помилка: Неправильний ПІН-код.\r\nЗалишилась остання спроба!";

// Answers the PIN dialog from a list (nothing left = cancel) and keeps the messages.
class TScriptedPort : public TLoginPort {
public:
    explicit TScriptedPort(std::deque<std::string> pins) : pins(std::move(pins)) {}
    bool AskPin(int maxLen, std::string& pin) override
    {
        // The limit is recorded before the empty check, so a cancelled prompt still counts as one
        // prompt asked.
        asked.push_back(maxLen);
        if (pins.empty())
            return false;
        pin = pins.front();
        pins.pop_front();
        return true;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }

    std::deque<std::string> pins;
    std::vector<int> asked;
    std::vector<std::string> errors;
};

// One scenario: the dialog's PINs in order, the expected outcome, the messages in order, and the
// number of prompts, each of which must offer maxLen.
struct TLoginCase {
    const char* title;
    const char* faults;
    const char* commandLinePin;  // null: no /p
    std::deque<std::string> dialogPins;
    bool loggedIn;
    std::vector<std::string> errors;
    std::size_t asked;
    int maxLen = 255;  // the token's ulMaxPinLen
};

void RunCase(const TLoginCase& c)
{
    SCOPED_TRACE(c.title);
    TTestToken testToken(c.faults);
    TOpenToken open = OpenTestToken(FaultModule);
    TScriptedPort port(c.dialogPins);
    // pin is declared outside the call so the pointer passed in stays valid; a null pointer stands
    // for no /p.
    const std::string pin = c.commandLinePin != nullptr ? c.commandLinePin : "";
    bool aborted = false;
    try {
        EnsureLogin(*open.token, *open.session, c.commandLinePin != nullptr ? &pin : nullptr, port);
    } catch (const ESilentAbort&) {
        aborted = true;
    }
    // ESilentAbort is the only way a failed login may end; a successful login must return
    // normally.
    EXPECT_EQ(aborted, !c.loggedIn);
    EXPECT_EQ(open.session->GetLoggedIn(), c.loggedIn);
    EXPECT_EQ(port.errors, c.errors);
    ASSERT_EQ(port.asked.size(), c.asked);
    for (int maxLen : port.asked)
        EXPECT_EQ(maxLen, c.maxLen);
}
}

// "locked PIN ends it" expects no dialog at all, because a locked PIN stops EnsureLogin after the
// command-line attempt. In the last row, unreadable token information leaves the limit at 0 and
// the final-try flag unread, so only the plain message appears.
TEST(EnsureLogin, PinFromCommandLineOrDialogUntilRightCancelledOrRefused)
{
    const TLoginCase cases[] = {
        {"right /p: no dialog", "", "1234", {}, true, {}, 0},
        {"wrong /p: message, then the dialog", "", "0000", {"1234"}, true, {WrongPin}, 1},
        {"dialog only", "", nullptr, {"1234"}, true, {}, 1},
        {"wrong twice, then right", "", nullptr, {"1", "2", "1234"}, true, {WrongPin, WrongPin}, 3},
        {"cancel: no further message", "", nullptr, {}, false, {}, 1},
        {"wrong, then cancel", "", "0000", {}, false, {WrongPin}, 1},
        {"final try reported", "finaltry", nullptr, {"0000", "1234"}, true, {LastTry}, 2},
        {"locked PIN ends it", "fail:C_Login=0xA4", "1234", {"1234"}, false, {"Помилка: CKR_PIN_LOCKED"}, 0},
        {"vendor refusal shown in hex", "fail:C_Login=0x80000123", nullptr, {"1234"}, false,
         {"Помилка: 0x80000123"}, 1},
        {"unreadable session state counts as logged out", "fail:C_GetSessionInfo=0x30@1", "1234", {}, true, {}, 0},
        {"unreadable token info: no limit, final try clear", "finaltry,fail:C_GetTokenInfo=0x30", nullptr,
         {"0", "1234"}, true, {WrongPin}, 2, 0},
    };
    for (const TLoginCase& c : cases)
        RunCase(c);
}

// An already logged-in session returns at once: the wrong /p is ignored and the port is never
// used.
TEST(EnsureLogin, LoggedInSessionNeedsNoPin)
{
    TTestToken testToken;
    TOpenToken open = OpenTestToken();
    ASSERT_EQ(open.session->Login(CKU_USER, TTestToken::Pin), CKR_OK);
    TScriptedPort port({});
    const std::string wrong = "0000";
    EXPECT_NO_THROW(EnsureLogin(*open.token, *open.session, &wrong, port));
    EXPECT_TRUE(port.asked.empty());
    EXPECT_TRUE(port.errors.empty());
}

// The expected message is derived from what the module itself answers to an empty PIN.
// CKR_PIN_INCORRECT maps to the wrong-PIN text; any other code is shown by its name after the
// prefix.
TEST(EnsureLogin, EmptyPinGoesToTheModuleWhichDecides)
{
    TTestToken testToken;
    TOpenToken open = OpenTestToken();
    const CK_RV rv = open.session->Login(CKU_USER, "");
    EXPECT_NE(rv, CKR_OK);
    const std::string answer = RVToString(rv);

    TOpenToken again = OpenTestToken();
    TScriptedPort port({""});
    EXPECT_THROW(EnsureLogin(*again.token, *again.session, nullptr, port), ESilentAbort);
    ASSERT_FALSE(port.errors.empty());
    EXPECT_EQ(port.errors[0], answer == "CKR_PIN_INCORRECT" ? WrongPin : "Помилка: " + answer);
}

// EnsureLogin must leave the token's info-caching flag as it found it, whichever of the two values
// the flag held.
TEST(EnsureLogin, TokenInfoCachingIsLeftAsFound)
{
    for (bool caching : {true, false}) {
        TTestToken testToken;
        TOpenToken open = OpenTestToken();
        open.token->SetCacheTokenInfo(caching);
        TScriptedPort port({"1234"});
        const std::string wrong = "0000";
        EnsureLogin(*open.token, *open.session, &wrong, port);
        EXPECT_EQ(open.token->GetCacheTokenInfo(), caching);
    }
}
