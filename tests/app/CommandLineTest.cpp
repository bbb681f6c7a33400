#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "common/Version.h"

namespace {
using Args = std::vector<std::string>;

struct SwitchCase {
    Args params;  // after the program name
    const char* name;
    bool present;
    const char* value;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, FindsWholeCaseSensitiveSwitchesAndTheirValues)
{
    const SwitchCase& c = GetParam();
    Args args{"tokencert"};
    args.insert(args.end(), c.params.begin(), c.params.end());
    EXPECT_EQ(HasSwitch(args, c.name), c.present);
    EXPECT_EQ(GetSwitchValue(args, c.name), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, SwitchTest,
    ::testing::Values(SwitchCase{{"/a"}, "-a", true, ""}, SwitchCase{{"-a"}, "-a", true, ""},
                      SwitchCase{{"/A"}, "-a", false, ""}, SwitchCase{{"-A"}, "-a", false, ""},
                      SwitchCase{{"/all"}, "-a", false, ""}, SwitchCase{{"/"}, "-", true, ""},
                      SwitchCase{{"/"}, "-a", false, ""}, SwitchCase{{"/f", "/q"}, "-f", true, "/q"},
                      SwitchCase{{"/f", "/q"}, "-q", true, ""}, SwitchCase{{"/q", "/f"}, "-f", true, ""},
                      SwitchCase{{"/p"}, "-p", true, ""}, SwitchCase{{"/f", "one", "-f", "two"}, "-f", true, "one"},
                      SwitchCase{{"-f", "/x y"}, "-f", true, "/x y"}, SwitchCase{{"/p", "1234"}, "-p", true, "1234"},
                      SwitchCase{{"/p", "-q"}, "-q", true, ""}, SwitchCase{{}, "-q", false, ""}));

TEST(CommandLine, NeverExaminesTheProgramItself)
{
    const Args args{"/a", "x"};
    EXPECT_FALSE(HasSwitch(args, "-a"));
    EXPECT_EQ(GetSwitchValue(args, "-a"), "");
}

TEST(CommandLine, ListsTheValueOfEveryOccurrenceOfASwitch)
{
    const Args args{"tokencert", "/p", "1111", "-q", "-p", "2222", "/p"};
    EXPECT_EQ(SwitchValuePositions(args, "-p"), (std::vector<std::size_t>{2, 5}));
}

TEST(CommandLine, ModuleIsTheVendorsUnlessGivenAsIs)
{
    EXPECT_EQ(ModuleName({"tokencert", "/q"}), "libQelt5CryptokiD.so");
    EXPECT_EQ(ModuleName({"tokencert", "-m", "./lib/My Module.so"}), "./lib/My Module.so");
    EXPECT_EQ(ModuleName({"tokencert", "/m", "libsofthsm2.so", "/m", "other.so"}), "libsofthsm2.so");
}

TEST(CommandLine, HelpIsAskedAlsoTheWaysOtherProgramsAskForIt)
{
    for (const Args& params : {Args{"/?"}, Args{"-?"}, Args{"-h"}, Args{"/h"}, Args{"--help"}, Args{"/help"},
                               Args{"/q", "-help"}})
        EXPECT_TRUE(HelpAsked(Args{"tokencert", params.front(), params.back()})) << params.back();
    for (const Args& params : {Args{"/H"}, Args{"-Help"}, Args{"help"}, Args{"/--help"}, Args{"---help"}})
        EXPECT_FALSE(HelpAsked(Args{"tokencert", params.front(), params.back()})) << params.back();
}

TEST(CommandLine, PlanAsksForTheConsole)
{
    EXPECT_TRUE(ConsoleModeAsked({"tokencert", "/c"}));
    EXPECT_TRUE(ConsoleModeAsked({"tokencert", "-n"}));
    EXPECT_FALSE(ConsoleModeAsked({"tokencert", "/N", "/C", "/q", "/a"}));
}

TEST(CommandLine, UnknownParametersAreThoseNeitherSwitchNorValue)
{
    const Args args{"tokencert", "/x", "/p", "/x", "-f", "dir", "/t", "Бухгалтерія", "/m", "m.so", "stray",
                    "/Q", "-q", "/a", "/c", "/n", "/?", "--help", "-help", "/h", "/ff", "/f"};
    EXPECT_EQ(UnknownParameters(args), (Args{"/x", "stray", "/Q", "/ff"}));
    EXPECT_TRUE(UnknownParameters({"tokencert"}).empty());
    // The value of a mistyped PIN switch is named without its text.
    EXPECT_EQ(UnknownParameters({"tokencert", "/P", "1234", "--pin", "5678", "-Pin"}),
              (Args{"/P", "***", "--pin", "***", "-Pin"}));
}

TEST(CommandLine, HelpTextLinesEachEndedByCrLf)
{
    const std::string expected = std::string("Параметри командного рядка:\r\n") +
                                 "/p pincode - встановити ПІН-код\r\n" +
                                 "/f path" + std::string(8, ' ') + "- встановити каталог для пошуку сертифікатів\r\n" +
                                 "/q" + std::string(16, ' ') + "- не виводити повідомлення про завершення\r\n" +
                                 "/a" + std::string(16, ' ') +
                                 "- виконати для першого активного пристрою і завершити\r\n" +
                                 "/m module      - бібліотека PKCS#11 (модуль токена)\r\n" +
                                 "/c                - працювати в консолі, без вікон\r\n" +
                                 "/t token        - токен з такою міткою або серійним номером\r\n" +
                                 "/n                - показати, що буде записано, нічого не записуючи\r\n" +
                                 "/? -h --help    - ця довідка\r\n" +
                                 "tokencert, версія " TOKENCERT_VERSION "\r\n";
    EXPECT_EQ(HelpText, expected);
}
}
