// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Program.h"
#include "TwoTokens.h"
#include "app/LoginTexts.h"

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

    TTwoTokens tokens;
    const std::string mine = TTwoTokens::NameOf("tokencert");
    const std::string other = TTwoTokens::NameOf(TTwoTokens::OtherLabel);
};

TEST_F(EveryTokenRun, APinWrongForOneTokenFailsThatTokenAloneAndTheRunEndsWithOne)
{
    // "Склад" refuses /p; its PIN is then read from standard input, which has ended.
    const TProgramResult result = RunProgram(Params({"/p", TTokenFolder::Pin}));

    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
    EXPECT_NE(result.out.find(mine + " — записано сертифікатів: 1\n"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(other + " — не виконано через помилку\n"), std::string::npos) << result.err;
    EXPECT_EQ(Occurrences(result.err, PinEntryCancelledText), 1u) << result.err;
}

TEST_F(EveryTokenRun, EveryTokenWrittenEndsWithZero)
{
    const TProgramResult result = RunProgram(Params({"/p", TTokenFolder::Pin}), std::string(TTwoTokens::OtherPin) + "\n");

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherHoldsNewCertificate());
    for (const std::string& name : {mine, other}) {
        EXPECT_EQ(Occurrences(result.out, name + "\n"), 1u) << result.out;  // the run's first line
        EXPECT_EQ(Occurrences(result.out, name + " — записано сертифікатів: 1\n"), 1u) << result.out;
    }
}

// A wrong /p is refused once by each token, and by none a second time: the dialog that
// follows finds no input.
TEST_F(EveryTokenRun, CommandLinePinIsTriedOnceOnEachToken)
{
    const TProgramResult result = RunProgram(Params({"/p", "0000"}));

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Occurrences(result.err, WrongPinText(false) + "\n"), 2u) << result.err;
    EXPECT_EQ(Occurrences(result.err, PinEntryCancelledText), 2u) << result.err;
    for (const std::string& name : {mine, other})
        EXPECT_NE(result.err.find(name + " — не виконано через помилку\n"), std::string::npos) << result.err;
    EXPECT_FALSE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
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
    const std::size_t mine = out.find(TTwoTokens::NameOf("tokencert") + " — "),
                      archive = out.find(TTwoTokens::NameOf("Архів") + " — "),
                      other = out.find(TTwoTokens::NameOf(TTwoTokens::OtherLabel) + " — ");
    ASSERT_NE(archive, std::string::npos) << out;
    EXPECT_LT(mine, archive);
    EXPECT_LT(archive, other);
}
}
