// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "common/Version.h"

namespace {
using Args = std::vector<std::string>;

// One lookup case: the parameters written after the program name, the switch asked for in its dash
// form, whether HasSwitch should find it, and what GetSwitchValue should return, with "" for no
// value. The cases expect a written "/" or "-" to match the dash form, while letter case and the
// rest of the word must match exactly: "/A" and "/all" do not match "-a", and a bare "/" matches
// "-".
struct SwitchCase {
    Args params;  // after the program name
    const char* name;
    bool present;
    const char* value;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> { };

// Both functions skip element 0, so a program name goes in front of the case's parameters.
// NeverExaminesTheProgramItself shows that the first element is never examined.
TEST_P(SwitchTest, FindsWholeCaseSensitiveSwitchesAndTheirValues)
{
    const SwitchCase& c = GetParam();
    Args args{"tokencert"};
    args.insert(args.end(), c.params.begin(), c.params.end());
    EXPECT_EQ(HasSwitch(args, c.name), c.present);
    EXPECT_EQ(GetSwitchValue(args, c.name), c.value);
}

// Worked cases: in "/f one -f two" the last "-f" wins, giving "two". In "/p 1 /p 2 /p" the last
// "/p" has no word after it, giving "". For "/f /q", "/q" is the value of "/f", yet HasSwitch
// still reports "-q", as it does for "/p -q". GetSwitchValue, though, does not take "/q" as a
// switch there, so "-q" gets "". "/q" takes no value, so in "/q /f" the "/f" stays a switch.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SwitchTest,
    ::testing::Values(SwitchCase{{"/a"}, "-a", true, ""}, SwitchCase{{"-a"}, "-a", true, ""},
                      SwitchCase{{"/A"}, "-a", false, ""}, SwitchCase{{"-A"}, "-a", false, ""},
                      SwitchCase{{"/all"}, "-a", false, ""}, SwitchCase{{"/"}, "-", true, ""},
                      SwitchCase{{"/"}, "-a", false, ""}, SwitchCase{{"/f", "/q"}, "-f", true, "/q"},
                      SwitchCase{{"/f", "/q"}, "-q", true, ""}, SwitchCase{{"/q", "/f"}, "-f", true, ""},
                      SwitchCase{{"/p"}, "-p", true, ""}, SwitchCase{{"/f", "one", "-f", "two"}, "-f", true, "two"},
                      // A value that looks like a switch is still a value, and no switch of its own.
                      SwitchCase{{"/f", "dir", "/p", "/f"}, "-f", true, "dir"},
                      SwitchCase{{"/f", "dir", "/p", "/f"}, "-p", true, "/f"},
                      SwitchCase{{"/p", "1", "/p", "2", "/p"}, "-p", true, ""},
                      SwitchCase{{"-f", "/x y"}, "-f", true, "/x y"}, SwitchCase{{"/p", "1234"}, "-p", true, "1234"},
                      SwitchCase{{"/p", "-q"}, "-q", true, ""}, SwitchCase{{}, "-q", false, ""}));

// "/a" sits where the program name goes, so it is not a switch, and "x" is not its value.
TEST(CommandLine, NeverExaminesTheProgramItself)
{
    const Args args{"/a", "x"};
    EXPECT_FALSE(HasSwitch(args, "-a"));
    EXPECT_EQ(GetSwitchValue(args, "-a"), "");
}

// Each occurrence that has a following word yields that word's index. Trace: "/p" at 1 gives 2,
// "-p" at 4 gives 5, and the final "/p" at 6 has nothing after it, so it adds no position.
TEST(CommandLine, ListsTheValueOfEveryOccurrenceOfASwitch)
{
    const Args args{"tokencert", "/p", "1111", "-q", "-p", "2222", "/p"};
    EXPECT_EQ(SwitchValuePositions(args, "-p"), (std::vector<std::size_t>{2, 5}));
}

// params.front() and params.back() are the same word in the one-element lists, so the help word
// goes in twice. With {"/q", "-help"}, "/q" comes first. The refused spellings differ in case,
// lack a prefix or have an extra one.
TEST(CommandLine, HelpIsAskedAlsoTheWaysOtherProgramsAskForIt)
{
    for (const Args& params :
         {Args{"/?"}, Args{"-?"}, Args{"-h"}, Args{"/h"}, Args{"--help"}, Args{"/help"}, Args{"/q", "-help"}})
        EXPECT_TRUE(HelpAsked(Args{"tokencert", params.front(), params.back()})) << params.back();
    for (const Args& params : {Args{"/H"}, Args{"-Help"}, Args{"help"}, Args{"/--help"}, Args{"---help"}})
        EXPECT_FALSE(HelpAsked(Args{"tokencert", params.front(), params.back()})) << params.back();
}

// Only the exact spellings "/c", "-n" and "--version" count. Upper case, the single-dash
// "-version", "/q" and "/a" do not ask for the console.
TEST(CommandLine, PlanAndVersionAskForTheConsole)
{
    EXPECT_TRUE(ConsoleModeAsked({"tokencert", "/c"}));
    EXPECT_TRUE(ConsoleModeAsked({"tokencert", "-n"}));
    EXPECT_TRUE(ConsoleModeAsked({"tokencert", "--version"}));
    EXPECT_TRUE(VersionAsked({"tokencert", "/q", "--version"}));
    EXPECT_FALSE(ConsoleModeAsked({"tokencert", "/N", "/C", "/q", "/a", "-version", "--Version"}));
}

// The expected names show that each switch is reported once, in the spelling of its first
// repetition, in the order the repetitions occur. In case 1, "-t" is the second spelling. In case
// 3, "-q" repeats before "/a". Trace of case 4: "/f" is a switch, "dir" its value, "/p" a switch,
// "/f" the PIN, "/f" a switch, "/q" its value, "/q" a switch. So only "/f" is a switch twice.
// Help, version, unknown words and "/T" against "/t" are never reported.
TEST(CommandLine, RepeatedSwitchesAreNamedOnceAsWrittenAndNeverByAValue)
{
    struct RepeatCase {
        Args params;
        Args repeated;
    };
    const RepeatCase cases[] = {
        {{"/t", "A", "-t", "B", "/t", "C"}, {"-t"}},
        {{"/p", "1111", "/f", "dir", "-p", "2222"}, {"-p"}},
        {{"/q", "/a", "-q", "/a"}, {"-q", "/a"}},
        // "/f" here is the PIN, "/q" the folder: values, not switches.
        {{"/f", "dir", "/p", "/f", "/f", "/q", "/q"}, {"/f"}},
        {{"/f", "/q", "/q"}, {}},
        {{"/?", "/?", "--version", "--version", "/x", "/x"}, {}},
        {{"/T", "A", "/t", "B"}, {}},
    };
    for (const RepeatCase& c : cases) {
        Args args{"tokencert"};
        args.insert(args.end(), c.params.begin(), c.params.end());
        EXPECT_EQ(RepeatedSwitches(args), c.repeated) << ::testing::PrintToString(c.params);
    }
}

// Trace: "/x" is unknown. "/p" consumes the second "/x" as its value, so that one is not listed.
// "stray", "/Q" and "/ff" are neither switches nor values. Every other word is a known switch or
// the value of one, including the trailing "/f" with nothing after it.
TEST(CommandLine, UnknownParametersAreThoseNeitherSwitchNorValue)
{
    const Args args{"tokencert", "/x",     "/p",    "/x", "-f",        "dir", "/t", "Бухгалтерія",
                    "/m",        "m.so",   "stray", "/Q", "-q",        "/a",  "/c", "/n",
                    "/?",        "--help", "-help", "/h", "--version", "/ff", "/f"};
    EXPECT_EQ(UnknownParameters(args), (Args{"/x", "stray", "/Q", "/ff"}));
    // With only the program name, there is nothing to report.
    EXPECT_TRUE(UnknownParameters({"tokencert"}).empty());
    // The value of a mistyped PIN switch is named without its text.
    EXPECT_EQ(UnknownParameters({"tokencert", "/P", "1234", "--pin", "5678", "-Pin"}),
              (Args{"/P", "***", "--pin", "***", "-Pin"}));
}

// Characters, not bytes: the help is Ukrainian.
std::size_t Columns(const std::string& text)
{
    std::size_t count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

TEST(CommandLine, HelpKeepsItsFirstLinesAndLinesUpTheRestInUkrainian)
{
    std::vector<std::string> lines;
    const std::string help = HelpText;
    // The next line starts after the two-byte CR LF. A last line without CR LF makes find return
    // npos and fails the assertion rather than being taken.
    for (std::size_t at = 0, end; at < help.size(); at = end + 2) {
        end = help.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(help.substr(at, end - at));
    }
    // More than six lines ensures that the loop from index 5 checks at least one line before the
    // final one.
    ASSERT_GT(lines.size(), 6u);
    // These lines are checked exactly because their dashes do not all share the later column. "/f
    // path" plus 8 blanks is 15 characters, while "/q" plus 16 blanks is 18.
    const std::vector<std::string> first{
        "Параметри командного рядка:", "/p pincode - встановити ПІН-код",
        "/f path" + std::string(8, ' ') + "- встановити каталог для пошуку сертифікатів",
        "/q" + std::string(16, ' ') + "- не виводити повідомлення про завершення",
        "/a" + std::string(16, ' ') + "- виконати для першого активного пристрою і завершити"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), first);
    // The later switch lines put their dash where "/q" and "/a" have it, and name their values
    // in Ukrainian.
    for (std::size_t i = 5; i + 1 < lines.size(); ++i) {
        const std::size_t dash = lines[i].find(" - ");
        ASSERT_NE(dash, std::string::npos) << lines[i];
        // find returns the blank before the dash. For "/q" plus 16 blanks, that blank is at 17, so
        // the substring up to dash + 1 has 18 columns, counted in characters and not bytes.
        EXPECT_EQ(Columns(lines[i].substr(0, dash + 1)), 18u) << lines[i];
        // Only the part before the dash is searched, so an untranslated value placeholder there
        // fails the test.
        for (const char* word : {"FOLDER", "PIN", "TOKEN", "MODULE", "module", "token", "path"})
            EXPECT_EQ(lines[i].substr(0, dash).find(word), std::string::npos) << lines[i];
    }
    // The version switch must begin a line of its own, followed by a blank.
    EXPECT_NE(help.find("\r\n--version "), std::string::npos);
    // TOKENCERT_VERSION is joined to the surrounding literals at compile time.
    EXPECT_EQ(lines.back(), "tokencert, версія " TOKENCERT_VERSION " — ліцензія Apache License 2.0");
}
}  // namespace
