// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Program.h"
#include "TestToken.h"

namespace {
// Both texts name the range 1–2, which matches the two tokens that SetUp asserts.
const std::string Prompt = "Виберіть токен (1–2, Enter — перший): ";
const std::string Retry = "Немає токена з таким номером. Введіть число від 1 до 2 або натисніть Enter.";

// Two tokens without key pairs: the plan (/n) names the token the run took by its URI.
class ConsoleTokenChoice : public ::testing::Test {
public:
    void SetUp() override
    {
        // The fixture's own token already exists, so after this one more token TokensListed must
        // report exactly two.
        AddSecondToken("Бухгалтерія");
        listed = TokensListed();
        ASSERT_EQ(listed.size(), 2u);
    }

    std::vector<std::string> Params() const { return {"/c", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/n"}; }

    // The plan's first line names the token by its serial number.
    std::string PlanOf(std::size_t position) const { return ";serial=" + listed[position].serial + ";"; }

    TTestToken token;
    std::vector<TListedToken> listed;
};

TEST_F(ConsoleTokenChoice, TerminalAnswerPicksTheTokenByNumber)
{
    struct Case {
        const char* typed;
        std::size_t position;
        std::size_t asked;
    };
    // For example, "7\n 2 \n" rejects 7 and then accepts " 2 " with its spaces, so two questions
    // are asked. "x\n0\n1x\n\n" rejects three answers and takes the first token on the empty line,
    // so four questions are asked.
    const Case cases[] = {{"2\n", 1, 1}, {"\n", 0, 1}, {"7\n 2 \n", 1, 2}, {"x\n0\n1x\n\n", 0, 4}, {"1\n", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TProgram program(Params(), {.outputOnTerminal = true});
        // Input is typed only once the question has appeared, so it answers that prompt.
        program.WaitForError(Prompt);
        program.Type(c.typed);
        const TProgramResult result = program.Finish();

        // Both tokens listed by number and entry text, before the first question.
        auto entry = [&](std::size_t i) { return listed[i].label + " (" + listed[i].serial + ") — " + listed[i].slot; };
        const std::size_t first = result.err.find("1. " + entry(0) + "\r\n");
        // The leading "\n" anchors entry 2 at the start of a line, and "\r\n" is the line ending
        // on terminal output.
        const std::size_t second = result.err.find("\n2. " + entry(1) + "\r\n");
        ASSERT_NE(first, std::string::npos) << result.err;
        ASSERT_NE(second, std::string::npos) << result.err;
        EXPECT_LT(second, result.err.find(Prompt));
        EXPECT_EQ(Occurrences(result.err, Prompt), c.asked) << result.err;
        // Each rejected answer adds one Retry and one more Prompt, so there is always one Retry
        // fewer than prompts.
        EXPECT_EQ(Occurrences(result.err, Retry), c.asked - 1) << result.err;
        EXPECT_NE(result.err.find("Токен: pkcs11:"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(PlanOf(c.position)), std::string::npos) << result.err;
        // With two tokens, 1 - position is the one not chosen, and its serial must be absent from
        // the plan.
        EXPECT_EQ(result.err.find(PlanOf(1 - c.position)), std::string::npos) << result.err;
    }
}

TEST_F(ConsoleTokenChoice, EndOfInputAtTheQuestionCancelsTheRun)
{
    TProgram program(Params(), {.outputOnTerminal = true});
    program.WaitForError(Prompt);
    // Ctrl-D on the terminal ends input at the question.
    program.Type("\x04");
    const TProgramResult result = program.Finish();

    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.ends_with("\r\nТокен не вибрано: введення завершилося.\r\n")) << result.err;
    EXPECT_EQ(result.err.find("Токен: pkcs11:"), std::string::npos) << result.err;
}

TEST_F(ConsoleTokenChoice, WithoutATerminalOrWithATokenSwitchNothingIsAsked)
{
    // With piped input nothing is asked, and the typed "2" does not change the choice from the
    // first token.
    const TProgramResult piped = RunProgram(Params(), "2\n");
    EXPECT_EQ(piped.err.find(Prompt), std::string::npos) << piped.err;
    EXPECT_NE(piped.out.find(PlanOf(0)), std::string::npos) << piped.out;

    std::vector<std::string> params = Params();
    // Naming the second token's serial with /t selects it without a question, even on a terminal.
    params.insert(params.end(), {"/t", listed[1].serial});
    TProgram program(params, {.outputOnTerminal = true});
    const TProgramResult chosen = program.Finish();
    EXPECT_EQ(chosen.err.find(Prompt), std::string::npos) << chosen.err;
    EXPECT_NE(chosen.err.find(PlanOf(1)), std::string::npos) << chosen.err;
}
}  // namespace

namespace {
// A URI given to /t with a PIN in it is refused, and the PIN is shown nowhere, whatever else the
// URI holds (a fault that would name a part of it included).
TEST(TokenUriWithPin, IsRefusedWithoutShowingThePin)
{
    TTestToken token;
    // The PIN is carried as a query attribute, as an upper-case path attribute, and beside an
    // invalid percent escape.
    for (const char* uri : {"pkcs11:token=tokencert?pin-value=97531", "pkcs11:token=tokencert;PIN-VALUE=97531",
                            "pkcs11:token=%zz?pin-value=97531"}) {
        SCOPED_TRACE(uri);
        TProgram program({"/c", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/t", uri});
        const TProgramResult result = program.Finish();

        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("pin-value"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("97531"), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("97531"), std::string::npos) << result.out;
    }
}
}  // namespace
