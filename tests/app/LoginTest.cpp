// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

#include "ScriptedView.h"
#include "OpenTestToken.h"
#include "app/Login.h"
#include "app/LoginTexts.h"
#include "common/Errors.h"
#include "common/Pin.h"

namespace {
// These are the texts the port is expected to receive. WrongPin follows a refused PIN while tries
// remain. LastTry follows a refusal that leaves only the final try. Locked is expected in the case
// that makes the module refuse the login outright.
const std::string WrongPin = "Помилка: Неправильний ПІН-код";
const std::string LastTry = "Помилка: Неправильний ПІН-код.\r\nЗалишилась остання спроба!";
const std::string Locked = "ПІН-код пристрою заблоковано після неправильних спроб. Розблокувати його може "
                           "адміністратор PUK-кодом; без цього пристрій непридатний.\r\nПомилка: CKR_PIN_LOCKED";

// Answers the PIN dialog from a list (nothing left = cancel) and keeps what it was told.
class TScriptedPort : public TLoginPort {
public:
    // The answers are used from the front, one per ask.
    explicit TScriptedPort(std::deque<std::string> answers) : pins(std::move(answers)) { }
    // maxLen is recorded before the answer, so a cancelled ask still counts. RunCase then checks
    // both the number of asks and that each one was given the token's PIN limit.
    bool AskPin(int maxLen, TPin& pin) override
    {
        asked.push_back(maxLen);
        return TypeNextPin(pins, pin);
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void ShowNotice(const std::string& text) override { notices.push_back(text); }

    std::deque<std::string> pins;
    std::vector<int> asked;
    std::vector<std::string> errors, notices;
};

// P11FAULT is set before the module is opened, so the fault module sees the chosen faults from its
// first call. The variable stays set afterwards; every case passes its own string, and an empty
// one means no faults.
TOpenToken OpenWithFaults(const std::string& faults)
{
    setenv("P11FAULT", faults.c_str(), 1);
    return OpenTestToken(FaultModule);
}

// A fresh SoftHSM2 token (PIN 1234, ulMaxPinLen 255) reached through the fault module. The
// token goes last, finalising the module.
struct TLoginToken : TTestToken, TOpenToken {
    // The TTestToken base is built first, making the token. Only then does the TOpenToken base
    // open it through the fault module with the given faults.
    explicit TLoginToken(const std::string& faults) : TOpenToken(OpenWithFaults(faults)) { }
};

// One row of the login tables. The first eight fields are filled in order by the brace lists, and
// the trailing ones keep their defaults unless a row names them.
struct TLoginCase {
    const char* title;
    const char* faults;
    const char* commandLinePin;  // null: no /p
    bool unattended;
    std::deque<std::string> dialogPins;
    bool loggedIn;
    std::vector<std::string> errors;
    // The expected number of dialog asks, cancels included.
    std::size_t asked;
    std::vector<std::string> notices = {};
    // In the case where C_GetTokenInfo is made to fail, this is 0 and its title reads "no limit".
    int maxLen = 255;   // the token's ulMaxPinLen
    bool typed = true;  // the dialog's answers are typed by a person (not a pipe or a file)
};

// Logs in as the run does; false when the login ended the run (ESilentAbort).
bool LogsIn(TLoginToken& open, const TLoginSources& sources, TLoginPort& port)
{
    // EnsureLogin either returns with the session logged in or ends the run with ESilentAbort. Any
    // other exception leaves LogsIn and fails the test.
    try {
        EnsureLogin(*open.token, *open.session, sources, port);
        return true;
    } catch (const ESilentAbort&) {
        return false;
    }
}

void RunCase(const TLoginCase& c)
{
    SCOPED_TRACE(c.title);
    TLoginToken open(c.faults);
    TScriptedPort port(c.dialogPins);
    // A TPin is always built, even an empty one, but its address goes into the sources only when a
    // /p value is given. The braces fill the given PIN, unattended and typed, in that order.
    const TPin pin(c.commandLinePin != nullptr ? c.commandLinePin : "");
    EXPECT_EQ(LogsIn(open, {c.commandLinePin != nullptr ? &pin : nullptr, c.unattended, c.typed}, port), c.loggedIn);
    // The session's own login state is checked too, so a true return without a logged-in session
    // would be caught.
    EXPECT_EQ(open.session->GetLoggedIn(), c.loggedIn);
    EXPECT_EQ(port.errors, c.errors);
    EXPECT_EQ(port.notices, c.notices);
    // ASSERT stops the case here, so the maxLen loop below runs only over a count already known to
    // match.
    ASSERT_EQ(port.asked.size(), c.asked);
    for (int maxLen : port.asked)
        EXPECT_EQ(maxLen, c.maxLen);
}
}  // namespace

TEST(EnsureLogin, PinFromCommandLineOrDialogUntilRightCancelledOrRefused)
{
    // The last row passes maxLen 0 because the token info cannot be read. Being unattended, it
    // still spends its wrong first line and then logs in with the second.
    const TLoginCase cases[] = {
        {"right /p: no dialog", "", "1234", false, {}, true, {}, 0},
        {"wrong /p: message, then the dialog", "", "0000", false, {"1234"}, true, {WrongPin}, 1},
        {"dialog only", "", nullptr, false, {"1234"}, true, {}, 1},
        {"wrong twice, then right", "", nullptr, false, {"1", "2", "1234"}, true, {WrongPin, WrongPin}, 3},
        {"cancel: no further message", "", nullptr, false, {}, false, {}, 1},
        {"wrong, then cancel", "", "0000", false, {}, false, {WrongPin}, 1},
        {"vendor refusal shown in hex",
         "fail:C_Login=0x80000123",
         nullptr,
         false,
         {"1234"},
         false,
         {"Помилка: 0x80000123"},
         1},
        {"unreadable session state counts as logged out",
         "fail:C_GetSessionInfo=0x30@1",
         "1234",
         false,
         {},
         true,
         {},
         0},
        {"unreadable token info: no limit, final try clear",
         "finaltry,fail:C_GetTokenInfo=0x30",
         nullptr,
         true,
         {"0", "1234"},
         true,
         {WrongPin},
         2,
         {},
         0},
    };
    for (const TLoginCase& c : cases)
        RunCase(c);
}

TEST(EnsureLogin, OnlyAPersonSpendsTheLastTry)
{
    // The argument selects the wording for a run in which a wrong PIN was already refused before
    // the last try was kept.
    const std::string kept = LastTryKeptText(false), keptAfterWrong = LastTryKeptText(true);
    // Across these rows, an unattended run never asks the dialog once only the last try is left;
    // it stops and shows a kept text instead. A person is warned and asked, and a /p that would
    // meet the last try is set aside, not sent.
    const TLoginCase cases[] = {
        {"interactive: warned, then asked again", "finaltry:1", nullptr, false, {"0000", "1234"}, true, {LastTry}, 2},
        {"interactive: warned at once, still asked",
         "finaltry",
         nullptr,
         false,
         {"1234"},
         true,
         {LastTryWarningText(false)},
         1},
        // The token locks on a wrong PIN at its last try: /p must not be that PIN unseen.
        {"interactive, /p at the last try: set aside, warned, asked",
         "finaltry,locks",
         "0000",
         false,
         {"1234"},
         true,
         {LastTryWarningText(true)},
         1},
        {"unattended, last try from the start: no login at all", "finaltry", "1234", true, {"1234"}, false, {kept}, 0},
        {"unattended, wrong /p leaves the last try", "finaltry:1", "0000", true, {"1234"}, false, {keptAfterWrong}, 0},
        {"unattended, wrong input leaves the last try",
         "finaltry:2",
         "0000",
         true,
         {"1111", "1234"},
         false,
         {WrongPin, keptAfterWrong},
         1},
        {"unattended, tries left: the next line is tried", "finaltry:2", "0000", true, {"1234"}, true, {WrongPin}, 1},
    };
    for (const TLoginCase& c : cases)
        RunCase(c);
}

// A PIN nobody typed just now (/p, the PIN list, a line of a pipe) goes to the token once: a
// refusal ends the login, naming the token, and no further line is read.
TEST(EnsureLogin, APinNobodyTypedIsSentOnce)
{
    // linesRead counts the asks, that is, the lines taken from the pipe. finalTry selects the
    // refusal wording that reports the final try.
    struct Case {
        const char* title;
        const char* faults;
        const char* givenPin;
        std::deque<std::string> lines;
        bool loggedIn;
        std::size_t linesRead;
        bool finalTry;
    };
    const Case cases[] = {
        {"a wrong line: no second line", "", nullptr, {"0000", "1111", "1234"}, false, 1, false},
        {"a wrong /p: no line read", "", "0000", {"1234"}, false, 0, false},
        {"the right line", "", nullptr, {"1234"}, true, 1, false},
        {"a wrong line, final try reported (not unattended)", "finaltry:1", nullptr, {"0000", "1234"}, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<std::string> errors;
        // The name and the errors are copied out of the inner scope. This lets the expected text
        // be built after the token and its module have been closed.
        TTokenName name;
        {
            TLoginToken open(c.faults);
            name = ReadTokenName(*open.token);
            TScriptedPort port(c.lines);
            const TPin given(c.givenPin != nullptr ? c.givenPin : "");
            // typed is false here, so every answer counts as a PIN nobody typed. A single refusal
            // then ends the login.
            const TLoginSources sources{c.givenPin != nullptr ? &given : nullptr, false, false};
            EXPECT_EQ(LogsIn(open, sources, port), c.loggedIn);
            EXPECT_EQ(port.asked.size(), c.linesRead);
            errors = port.errors;
        }
        // Only a refused login expects exactly one error, the refusal naming this token.
        const std::vector<std::string> expected =
            c.loggedIn ? std::vector<std::string>{} : std::vector<std::string>{UntypedPinRefusedText(name, c.finalTry)};
        EXPECT_EQ(errors, expected);
    }
}

// /p given for every token is kept from a token whose flags show an earlier wrong PIN: nobody
// watching, the token is skipped without a login; a person is asked instead.
TEST(EnsureLogin, SweepPinSparesAWornToken)
{
    // error builds the expected text from the token's name. A function that returns an empty
    // string means no error is expected.
    struct Case {
        const char* title;
        const char* faults;
        bool spare;
        bool unattended;
        std::deque<std::string> typed;
        bool loggedIn;
        std::size_t asked;
        std::string (*error)(const TTokenName&);
    };
    const auto none = [](const TTokenName&) { return std::string(); };
    const Case cases[] = {
        {"count low, nobody watches: skipped", "countlow", true, true, {"1234"}, false, 0, WornTokenSkippedText},
        {"count low, a person: asked instead", "countlow", true, false, {"1234"}, true, 1, WornTokenAskedText},
        {"count low on another token: /p sent", "countlow:Склад", true, true, {}, true, 0, none},
        {"one token, not a sweep: /p sent", "countlow", false, true, {}, true, 0, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TLoginToken open(c.faults);
        TScriptedPort port(c.typed);
        const TPin given(TTestToken::Pin);
        // typed is set opposite to unattended, so the watched rows stand for a person at the
        // dialog. spareWornToken marks /p as given for every token.
        TLoginSources sources{&given, c.unattended, !c.unattended};
        sources.spareWornToken = c.spare;
        EXPECT_EQ(LogsIn(open, sources, port), c.loggedIn);
        EXPECT_EQ(open.session->GetLoggedIn(), c.loggedIn);
        EXPECT_EQ(port.asked.size(), c.asked);
        const std::string error = c.error(ReadTokenName(*open.token));
        EXPECT_EQ(port.errors, error.empty() ? std::vector<std::string>{} : std::vector<std::string>{error});
    }
}

// In the last row C_Login is made to fail. Since the empty answer draws no error, no empty PIN
// reached the module; the second ask is the cancel.
TEST(EnsureLogin, EmptyPinIsNeverSent)
{
    // Any answer of the module to an empty PIN would show as an error here.
    const TLoginCase cases[] = {
        {"empty dialog: asked again", "", nullptr, false, {"", "", "1234"}, true, {}, 3},
        {"empty /p: the dialog asks", "", "", true, {"1234"}, true, {}, 1},
        {"empty, then cancel", "fail:C_Login=0xA0", nullptr, false, {""}, false, {}, 2},
    };
    for (const TLoginCase& c : cases)
        RunCase(c);
}

// The pad rows expect PinPadText as their one notice and no dialog ask. A dialog answer or a /p
// that is present goes unused, and the pad's own PIN decides the login.
TEST(EnsureLogin, PinPadReaderTakesThePinItself)
{
    const std::vector<std::string> pad{PinPadText};
    const TLoginCase cases[] = {
        {"no dialog, C_Login without a PIN", "pinpad:1234", nullptr, false, {"0000"}, true, {}, 0, pad},
        {"/p is not sent past the reader", "pinpad:1234", "0000", true, {}, true, {}, 0, pad},
        {"last try on the pad: warned first",
         "pinpad:1234,finaltry",
         "0000",
         false,
         {},
         true,
         {LastTryWarningText(false)},
         0,
         pad},
        {"wrong on the pad, last try kept when unattended",
         "pinpad:0000,finaltry:1",
         nullptr,
         true,
         {},
         false,
         {LastTryKeptText(true)},
         0,
         pad},
    };
    for (const TLoginCase& c : cases)
        RunCase(c);
}

TEST(EnsureLogin, RefusalsSayWhatHappenedAndWhatToDo)
{
    // A module refusal ends the login at the first try. The dialog's answer is never asked for,
    // and the locked text is shown.
    RunCase({"locked", "fail:C_Login=0xA4", "1234", false, {"1234"}, false, {Locked}, 0});
    // For each code, the refusal text must end in a line naming that code and must hold an
    // explanation with a full stop before it.
    for (CK_RV rv : {CKR_PIN_LOCKED, CKR_PIN_EXPIRED, CKR_PIN_LEN_RANGE, CKR_TOKEN_WRITE_PROTECTED, CKR_DEVICE_MEMORY,
                     CKR_DEVICE_REMOVED, CKR_TOKEN_NOT_PRESENT, CKR_SESSION_HANDLE_INVALID}) {
        const std::string text = LoginRefusalText(rv);
        const std::string codeLine = "\r\nПомилка: " + RVToString(rv);
        SCOPED_TRACE(codeLine);
        // This guard keeps the substr below in range when a text is no longer than its code line.
        ASSERT_GT(text.size(), codeLine.size());
        EXPECT_EQ(text.substr(text.size() - codeLine.size()), codeLine);
        // RVToString names hold no full stop, so any full stop found here comes from the
        // explanation.
        EXPECT_NE(text.find("."), std::string::npos);
    }
}

// The session is logged in before EnsureLogin runs. Even with a wrong /p and nobody watching, it
// returns without asking and without an error.
TEST(EnsureLogin, LoggedInSessionNeedsNoPin)
{
    TLoginToken open("");
    const TPin right(TTestToken::Pin), wrong("0000");
    ASSERT_EQ(open.session->Login(CKU_USER, &right), CKR_OK);
    TScriptedPort port({});
    // Only the given PIN and unattended are named in the braces; typed keeps its default.
    EXPECT_NO_THROW(EnsureLogin(*open.token, *open.session, {&wrong, true}, port));
    EXPECT_TRUE(port.asked.empty());
    EXPECT_TRUE(port.errors.empty());
}
