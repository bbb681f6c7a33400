// SPDX-License-Identifier: Apache-2.0
// The run on one token without any window: a scripted port answers for the person and a
// scripted PIN source stands for /p or the PIN list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedView.h"
#include "TestToken.h"
#include "app/LoginTexts.h"
#include "app/PinSource.h"
#include "app/RunLog.h"
#include "app/RunPort.h"
#include "app/RunText.h"
#include "app/TokenRun.h"
#include "common/Errors.h"
#include "common/Pin.h"

namespace {
struct TToldBox {
    std::string text;
    TMsgDlgType type = mtInformation;
    std::string details;
    bool operator==(const TToldBox&) const = default;
};

void PrintTo(const TToldBox& box, std::ostream* out)
{
    *out << "{\"" << box.text << "\", type " << box.type << ", details \"" << box.details << "\"}";
}

// The person as a script: each PIN asked takes the next answer (none left = cancel).
class TScriptedRunPort : public TRunPort {
public:
    std::deque<std::string> answers;
    bool typed = true;

    std::vector<TToldBox> boxes;
    std::vector<std::string> started;
    std::vector<std::string> prompts;  // of every PIN asked, in order
    std::vector<bool> busy;
    std::vector<std::pair<int, int>> progress;
    bool stopping = false;

    void ShowBox(const std::string& text, TMsgDlgType type, const std::string& details) override
    {
        boxes.push_back({text, type, details});
    }
    void RunStarts(const std::string& tokenName) override { started.push_back(tokenName); }
    bool AskPin(const std::string& prompt, int /*maxLen*/, TPin& pin) override
    {
        prompts.push_back(prompt);
        return TypeNextPin(answers, pin);
    }
    bool PinsTyped() const override { return typed; }
    void Busy(bool on) override { busy.push_back(on); }
    void WriteProgress(int written, int total, const std::string& /*keyName*/) override
    {
        progress.emplace_back(written, total);
    }
    void Stopping() override { stopping = true; }
};

// A PIN given before anyone is asked, as /p gives it; counts how often the login takes it.
class TScriptedPins : public TPinSource {
public:
    explicit TScriptedPins(const std::string& pin) : FPin(pin) { }
    const TPin* GivenPin() override
    {
        ++asked;
        return &FPin;
    }
    void LoginOver() override { ++loginsOver; }

    int asked = 0;
    int loginsOver = 0;

private:
    TPin FPin;
};

// The run ended with outcome, its plan deciding decision for the token's one key pair.
::testing::AssertionResult EndedWith(const std::optional<TTokenRunResult>& run, TOutcome outcome, TKeyDecision decision)
{
    if (!run)
        return ::testing::AssertionFailure() << "the run ended without a message of its own";
    if (run->outcome != outcome)
        return ::testing::AssertionFailure() << "outcome " << static_cast<int>(run->outcome);
    if (run->plan.keys.size() != 1)
        return ::testing::AssertionFailure() << run->plan.keys.size() << " key pairs planned";
    if (run->plan.keys[0].decision != decision)
        return ::testing::AssertionFailure() << "decision " << static_cast<int>(run->plan.keys[0].decision);
    return ::testing::AssertionSuccess();
}

// A throw-away token with the key pair k1 (EC P-256, CKA_ID 01) and its old certificate, and
// runs on it through module.
class TokenRun : public ::testing::Test {
public:
    void SetUp() override { token.AddKeyWithOldCert("ec256", "k1", "01"); }
    void TearDown() override { unsetenv("P11FAULT"); }

    // The run through module with pins as its PIN source; none when it ended without a
    // message of its own.
    std::optional<TTokenRunResult> Run(TPinSource& source, TTokenRunOptions options = {},
                                       const std::string& module = TOKENCERT_SOFTHSM)
    {
        lib.reset();
        const std::vector<TTokenEntry> entries = LoadTokenList(lib, module);
        EXPECT_EQ(entries.size(), 1u);
        options.module = {module, "параметр /m"};
        options.folder = token.Folder();
        TRunLog log("");
        TTokenRun run(*lib, {entries.at(0).slotIndex, entries.at(0)}, ScanCertFolder(token.Folder()), options, source,
                      SystemNow, log, port);
        try {
            return run.Run();
        } catch (const ESilentAbort&) {
            return std::nullopt;
        }
    }

    // The token's name as the run tells it and as the login asks for its PIN.
    TTokenName Name() const
    {
        const std::vector<TListedToken> listed = TokensListed();
        return {listed.at(0).label, listed.at(0).serial};
    }

    TTestToken token;
    TScriptedPins pins{TTestToken::Pin};
    TScriptedRunPort port;
    std::unique_ptr<TPKCS11Library> lib;
};

TEST_F(TokenRun, WritesTheRenewalAndTellsThePortAsItGoes)
{
    const std::string file = token.Folder() + "/k1.cer";
    const std::string kid = token.Issue("k1", file, 400);

    const std::optional<TTokenRunResult> run = Run(pins);

    ASSERT_TRUE(EndedWith(run, TOutcome::Written, TKeyDecision::Write));
    const TTokenRunResult& result = *run;
    ASSERT_TRUE(result.plan.keys[0].written.has_value());
    EXPECT_EQ(token.CertValue(kid), DerOf(file));
    EXPECT_EQ(port.started, std::vector<std::string>{TokenNameText(Name())});
    EXPECT_EQ(port.boxes,
              (std::vector<TToldBox>{{WrittenText(result.plan), mtInformation, WrittenDetails(result.plan)}}));
    EXPECT_EQ(port.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(port.progress, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    // The given PIN served; nobody was asked.
    EXPECT_EQ(pins.asked, 1);
    EXPECT_EQ(pins.loginsOver, 1);
    EXPECT_TRUE(port.prompts.empty());
    EXPECT_FALSE(port.stopping);
}

TEST_F(TokenRun, NothingNewNeedsNoPinAndWritesNothing)
{
    Shell("pkcs11-tool --module " + Quoted(TOKENCERT_SOFTHSM) + " --read-object --type cert --id 01 -o " +
          Quoted(token.Folder() + "/held.der") + " >/dev/null 2>&1");
    const std::vector<std::string> before = token.Objects();

    const std::optional<TTokenRunResult> run = Run(pins);

    ASSERT_TRUE(EndedWith(run, TOutcome::NothingNew, TKeyDecision::Identical));
    const TTokenRunResult& result = *run;
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].text, NothingNewText(result.plan));
    EXPECT_EQ(port.boxes[0].type, mtInformation);
    EXPECT_EQ(pins.asked, 0);
    EXPECT_TRUE(port.prompts.empty());
    EXPECT_TRUE(port.busy.empty());
    EXPECT_EQ(token.Objects(), before);
}

// A wrong given PIN is sent once. Where nobody types the answers it ends the run there, the
// token's tries spared; where a person sits at the dialog (/a in a window), the person is asked.
TEST_F(TokenRun, AWrongGivenPinIsSentOnceAndOnlyAPersonIsAskedAfterIt)
{
    const std::string file = token.Folder() + "/k1.cer";
    const std::string kid = token.Issue("k1", file, 400);
    const std::optional<TBytes> old = token.CertValue("01");
    struct TCase {
        const char* title;
        bool typed;
        bool runAtOnce;
        bool written;
        std::size_t prompts;
    };
    // The first leaves the token as it was, for the second.
    const TCase cases[] = {
        {"nobody types: the run ends", false, false, false, 0},
        {"/a with a person at the dialog: the person types it", true, true, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        port = TScriptedRunPort();
        port.typed = c.typed;
        port.answers = {TTestToken::Pin};
        TScriptedPins wrong("9999");
        TTokenRunOptions options;
        options.runAtOnce = c.runAtOnce;

        const std::optional<TTokenRunResult> result = Run(wrong, options);

        EXPECT_EQ(wrong.asked, 1);
        EXPECT_EQ(wrong.loginsOver, 1);
        EXPECT_EQ(port.prompts, std::vector<std::string>(c.prompts, PinPromptText(Name())));
        ASSERT_FALSE(port.boxes.empty());
        if (c.written) {
            EXPECT_TRUE(EndedWith(result, TOutcome::Written, TKeyDecision::Write));
            EXPECT_EQ(port.boxes.front(), (TToldBox{WrongPinText(false), mtError, ""}));
            EXPECT_EQ(token.CertValue(kid), DerOf(file));
        } else {
            EXPECT_FALSE(result.has_value());
            EXPECT_EQ(port.boxes, (std::vector<TToldBox>{{UntypedPinRefusedText(Name(), false), mtError, ""}}));
            EXPECT_EQ(token.CertValue("01"), old);
            EXPECT_FALSE(token.CertValue(kid).has_value());
        }
    }
}

// The token refuses to store the renewal: the pair keeps its old certificate and the run says
// which step failed.
TEST_F(TokenRun, ARefusedWriteKeepsTheOldCertificateAndSaysWhy)
{
    const std::string kid = token.Issue("k1", token.Folder() + "/k1.cer", 400);
    const std::optional<TBytes> old = token.CertValue("01");
    ASSERT_TRUE(old.has_value());
    setenv("P11FAULT", "fail:C_CreateObject=0x30", 1);

    const std::optional<TTokenRunResult> run = Run(pins, {}, TOKENCERT_FAULT_MODULE);

    ASSERT_TRUE(EndedWith(run, TOutcome::Failed, TKeyDecision::Write));
    const TTokenRunResult& result = *run;
    EXPECT_TRUE(result.plan.keys[0].failure.has_value());
    EXPECT_FALSE(result.plan.keys[0].written.has_value());
    ASSERT_EQ(port.boxes.size(), 1u);
    EXPECT_EQ(port.boxes[0].type, mtError);
    EXPECT_TRUE(port.boxes[0].text.starts_with("Помилка запису сертифіката:CKR_DEVICE_ERROR\r\n"))
        << port.boxes[0].text;
    EXPECT_TRUE(port.boxes[0].text.ends_with("(C_CreateObject: CKR_DEVICE_ERROR)")) << port.boxes[0].text;
    EXPECT_EQ(port.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(port.progress, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(token.CertValue("01"), old);
    EXPECT_FALSE(token.CertValue(kid).has_value());
}
}  // namespace
