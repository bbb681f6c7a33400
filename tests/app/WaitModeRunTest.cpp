// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Program.h"
#include "TwoTokens.h"
#include "app/RunText.h"
#include "ui/console/ConsoleView.h"

namespace {
// The calls of name the fault module counted in file.
unsigned long CallsOf(const std::string& file, const std::string& name)
{
    std::ifstream counts(file);
    std::string function;
    unsigned long count = 0;
    counts >> count;
    while (counts >> function >> count)
        if (function == name)
            return count;
    return 0;
}

// /c /w at a desk with one reader: "tokencert" is in it at the start and is run; it is pulled
// out and "Склад" plugged in, which is run in turn; Ctrl+C ends the wait with the summary. /p
// fits "tokencert" alone: "Склад" refuses it once and is never asked again, as nobody typed it.
TEST(ConsoleWait, RunsEachTokenPluggedInUntilCtrlC)
{
    TTwoTokens tokens;
    TTempDir temp;
    const std::string mineFile = temp.File("mine").string(), otherFile = temp.File("other").string();
    const std::string record = temp.File("record.jsonl").string(), calls = temp.File("calls").string();
    std::string faults = "slotevents";
    const std::vector<TListedToken> listed = TokensListed();
    for (std::size_t i = 0; i < listed.size(); ++i)
        faults +=
            ",present:" + std::to_string(i) + "=" + (listed[i].label == TTwoTokens::OtherLabel ? otherFile : mineFile);
    std::ofstream{mineFile};
    const std::string mine = TTwoTokens::NameOf("tokencert"), other = TTwoTokens::NameOf(TTwoTokens::OtherLabel);

    TProgram program(
        {"/c", "/w", "/m", TOKENCERT_FAULT_MODULE, "/f", tokens.Folder(), "/p", TTokenFolder::Pin, "/l", record},
        {.environment = {"P11FAULT=" + faults, "P11FAULT_COUNT_FILE=" + calls}});
    program.WaitForOutput(mine + " — записано сертифікатів: 1\n");
    std::filesystem::remove(mineFile);
    std::ofstream{otherFile};
    program.WaitForError(other + " — не виконано через помилку\n");
    kill(program.Pid(), SIGINT);
    const TProgramResult result = program.Finish();

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find(ConsoleText(WaitingForTokensText)), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Підсумок за токенами:\n" + mine + " — записано сертифікатів: 1\n" + other +
                              " — не виконано через помилку\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(Occurrences(result.out, mine + " — записано"), 2u) << result.out;
    EXPECT_TRUE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
    EXPECT_EQ(CallsOf(calls, "C_Login"), 2u);
    std::ifstream file(record);
    const std::string lines((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Occurrences(lines, "\"event\":\"start\""), 2u) << lines;
    EXPECT_EQ(Occurrences(lines, "\"event\":\"end\""), 2u) << lines;
}
}  // namespace
