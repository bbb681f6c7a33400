// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "Program.h"
#include "TwoTokens.h"
#include "app/LoginTexts.h"
#include "ui/console/ConsoleView.h"

namespace {
using Args = std::vector<std::string>;

// The program in console mode over every token (/t *).
class EveryTokenRun : public ::testing::Test {
public:
    Args Params(const Args& extra, const char* module = TOKENCERT_SOFTHSM) const
    {
        Args params{"/c", "/a", "/t", "*", "/m", module, "/f", tokens.Folder()};
        params.insert(params.end(), extra.begin(), extra.end());
        return params;
    }

    // The calls the fault module received from the program, counted per function.
    std::size_t Logins() const
    {
        std::ifstream file(calls.File("calls"));
        std::string name;
        unsigned long count = 0;
        file >> count;
        while (file >> name >> count)
            if (name == "C_Login")
                return count;
        return 0;
    }
    std::string CountFile() const { return "P11FAULT_COUNT_FILE=" + calls.File("calls").string(); }

    TTwoTokens tokens;
    const std::string mine = TTwoTokens::NameOf("tokencert");
    const std::string other = TTwoTokens::NameOf(TTwoTokens::OtherLabel);
    TTempDir calls;
};

// As the wrong-PIN message names the token.
TTokenName Named(const std::string& label)
{
    for (const TListedToken& listed : TokensListed())
        if (listed.label == label)
            return {label, listed.serial};
    return {};
}

// "Склад" refuses /p; nobody typed it, so it is not sent again and no line is read for it.
TEST_F(EveryTokenRun, APinWrongForOneTokenFailsThatTokenAloneAndTheRunEndsWithOne)
{
    const TProgramResult result =
        RunProgram(Params({"/p", TTokenFolder::Pin}), std::string(TTwoTokens::OtherPin) + "\n");

    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
    EXPECT_NE(result.out.find(mine + " — записано сертифікатів: 1\n"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(other + " — не виконано через помилку\n"), std::string::npos) << result.err;
    EXPECT_EQ(Occurrences(result.err, ConsoleText(UntypedPinRefusedText(Named(TTwoTokens::OtherLabel), false))), 1u)
        << result.err;
    EXPECT_EQ(Occurrences(result.err, PinEntryCancelledText), 0u) << result.err;
}

// A PIN list gives each token its own PIN, whatever the order of the slots.
TEST_F(EveryTokenRun, EveryTokenWrittenEndsWithZero)
{
    TTempDir home;
    const std::string pins = home.File("pins").string();
    std::ofstream(pins) << "# serial  PIN\n"
                        << Named("tokencert").serial << " " << TTokenFolder::Pin << "\n"
                        << Named(TTwoTokens::OtherLabel).serial << "\t " << TTwoTokens::OtherPin << "\r\n";
    std::filesystem::permissions(pins, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const TProgramResult result = RunProgram(Params({"/pins", pins}));

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherHoldsNewCertificate());
    for (const std::string& name : {mine, other}) {
        EXPECT_EQ(Occurrences(result.out, name + "\n"), 1u) << result.out;  // the run's first line
        EXPECT_EQ(Occurrences(result.out, name + " — записано сертифікатів: 1\n"), 1u) << result.out;
    }
}

// A wrong /p is refused once by each token, and by none a second time: one C_Login each.
TEST_F(EveryTokenRun, CommandLinePinIsTriedOnceOnEachToken)
{
    TProgram program(Params({"/p", "0000"}, TOKENCERT_FAULT_MODULE), {.environment = {CountFile()}});
    program.Type("1234\n4321\n");
    const TProgramResult result = program.Finish();

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Logins(), 2u);
    for (const char* label : {"tokencert", TTwoTokens::OtherLabel})
        EXPECT_EQ(Occurrences(result.err, ConsoleText(UntypedPinRefusedText(Named(label), false))), 1u) << result.err;
    for (const std::string& name : {mine, other})
        EXPECT_NE(result.err.find(name + " — не виконано через помилку\n"), std::string::npos) << result.err;
    EXPECT_FALSE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
}

// Piped lines: one line per token in turn, each sent once; a refused line is not followed by
// the next one on the same token.
TEST_F(EveryTokenRun, PipedPinLinesAreEachSentOnceToOneToken)
{
    TProgram program(Params({}, TOKENCERT_FAULT_MODULE), {.environment = {CountFile()}});
    program.Type("0000\n1111\n1234\n4321\n");
    const TProgramResult result = program.Finish();

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Logins(), 2u);
    EXPECT_FALSE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
}

// /p for every token is not sent to a token whose flags show an earlier wrong PIN: a colleague's
// token plugged in is not worn down at every run.
TEST_F(EveryTokenRun, CommandLinePinSkipsATokenWithAnEarlierWrongPin)
{
    TProgram program(Params({"/p", TTokenFolder::Pin}, TOKENCERT_FAULT_MODULE),
                     {.environment = {CountFile(), std::string("P11FAULT=countlow:") + TTwoTokens::OtherLabel}});
    const TProgramResult result = program.Finish();

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Logins(), 1u);
    EXPECT_TRUE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
    EXPECT_EQ(Occurrences(result.err, ConsoleText(WornTokenSkippedText(Named(TTwoTokens::OtherLabel)))), 1u)
        << result.err;
    EXPECT_NE(result.err.find(other + " — не виконано через помилку\n"), std::string::npos) << result.err;
}

// Ctrl-C at the first token's PIN prompt, as a key or as a signal, or the console closed: the
// sweep ends there, the other token is named as not run, and no prompt takes what is typed next.
TEST_F(EveryTokenRun, InterruptAtAPinPromptEndsTheSweep)
{
    struct Case {
        const char* title;
        const char* key;
        int signal;
    };
    for (const Case& c : {Case{"Ctrl-C typed", "\x03", 0}, Case{"SIGINT", "", SIGINT}, Case{"SIGTERM", "", SIGTERM},
                          Case{"SIGHUP", "", SIGHUP}}) {
        SCOPED_TRACE(c.title);
        TProgram program({"/c", "/t", "*", "/m", TOKENCERT_SOFTHSM, "/f", tokens.Folder()}, {.onTerminal = true});
        const std::string prompt = program.WaitForError("ПІН-код токена «");
        ASSERT_NE(prompt.find("ПІН-код токена «"), std::string::npos) << prompt;
        if (c.signal != 0)
            kill(program.Pid(), c.signal);
        else
            program.Type(c.key);
        // Ended by itself: no further prompt waits for what would be typed next.
        const bool ended = program.EndsWithin(20);
        const TProgramResult result = program.Finish();

        EXPECT_TRUE(ended);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(Occurrences(result.err, "Введіть ПІН-код"), 1u) << result.err;
        EXPECT_EQ(Occurrences(result.err, " — не виконано: роботу зупинено"), 1u) << result.err;
        EXPECT_FALSE(tokens.HoldsNewCertificate());
        EXPECT_TRUE(tokens.OtherCertificateIds().empty());
    }
}

// An unattended run keeps each token's last try, and goes on to the next token.
TEST_F(EveryTokenRun, EachTokenAtItsLastTryIsLeftAlone)
{
    TProgram program(Params({"/p", TTokenFolder::Pin}, TOKENCERT_FAULT_MODULE), {.environment = {"P11FAULT=finaltry"}});
    const TProgramResult result = program.Finish();

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Occurrences(result.err, LastTryKeptText(false)), 2u) << result.err;
    EXPECT_FALSE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
}

// The plan of each token in turn, and nothing written.
TEST_F(EveryTokenRun, PlanShowsEveryToken)
{
    const TProgramResult result = RunProgram(Params({"/n"}));

    EXPECT_EQ(result.status, 0) << result.err;
    for (const TListedToken& listed : TokensListed())
        EXPECT_NE(result.out.find(";serial=" + listed.serial + ";"), std::string::npos) << result.out;
    for (const std::string& name : {mine, other})
        EXPECT_NE(result.out.find(name + " — буде записано сертифікатів: 1\n"), std::string::npos) << result.out;
    EXPECT_FALSE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
}
// A folder shared by an office holds mostly renewals for other tokens' keys: each token's plan
// names those in one line with their number, the folder's files that are no certificate are
// named once for the run, and the tokens come in the order of their labels, not of their slots.
TEST_F(EveryTokenRun, PlanOverASharedFolderStaysShortAndGoesByLabel)
{
    tokens.AddTokenWithK1("Архів", "1111");
    std::vector<std::string> renewals;
    for (int i = 10; i < 50; ++i) {
        renewals.push_back("other-" + std::to_string(i) + ".cer");
        tokens.IssueForStranger(tokens.Folder() + "/" + renewals.back());
    }
    Shell("echo notes > " + Quoted(tokens.Folder() + "/notes.txt"));

    const TProgramResult result = RunProgram(Params({"/n"}));

    EXPECT_EQ(result.status, 0) << result.err;
    const std::string& out = result.out;
    std::string others = "  жоден ключ на токені не має відкритого ключа цих файлів (40): ";
    for (const std::string& name : renewals)
        others += name + (name == renewals.back() ? "\n" : ", ");
    EXPECT_EQ(Occurrences(out, others), 3u) << out;
    EXPECT_EQ(Occurrences(out, "notes.txt"), 1u) << out;
    // Per token: its name as its run starts, its URI, the key's three lines, the heading of the
    // unused files, the line of other tokens' renewals and the summary line; notes.txt once.
    EXPECT_EQ(Occurrences(out, "\n"), 3u * 8 + 1) << out;
    const std::size_t mineAt = out.find(TTwoTokens::NameOf("tokencert") + " — "),
                      archiveAt = out.find(TTwoTokens::NameOf("Архів") + " — "),
                      otherAt = out.find(TTwoTokens::NameOf(TTwoTokens::OtherLabel) + " — ");
    ASSERT_NE(archiveAt, std::string::npos) << out;
    EXPECT_LT(mineAt, archiveAt);
    EXPECT_LT(archiveAt, otherAt);
}
}  // namespace
