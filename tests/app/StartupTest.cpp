#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "FormRun.h"
#include "TestToken.h"
#include "app/CommandLine.h"
#include "common/Version.h"

namespace {
using Args = std::vector<std::string>;

Args WithProgram(const Args& params)
{
    Args args{"tokencert"};
    args.insert(args.end(), params.begin(), params.end());
    return args;
}

class HelpTest : public ::testing::TestWithParam<Args> {};

TEST_P(HelpTest, ShowsOnlyTheHelpAndEndsBeforeTheWindowIsShown)
{
    TScriptedView view;
    TForm1 form(view, WithProgram(GetParam()));
    EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN);
    EXPECT_TRUE(form.Terminated());
    EXPECT_EQ(view.boxes, OneBox(HelpText, MbOk));
    EXPECT_FALSE(view.autoStartPosted);
    EXPECT_EQ(view.folder, "(untouched)");
}

TEST(Startup, VersionIsOneLineAndTheEndBeforeTheWindowIsShown)
{
    TScriptedView view;
    TForm1 form(view, WithProgram({"/a", "--version", "/m", "/no/such/module.so"}));
    EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN);
    EXPECT_EQ(view.boxes, OneBox("tokencert " TOKENCERT_VERSION, MbOk));
    EXPECT_FALSE(view.autoStartPosted);
}

INSTANTIATE_TEST_SUITE_P(Startup, HelpTest,
                         ::testing::Values(Args{"/?"}, Args{"-?"}, Args{"/a", "-?", "/m", "/no/such/module.so"},
                                           Args{"/p", "1234", "/q", "/?", "/f", "/tmp"}, Args{"-h"}, Args{"--help"},
                                           Args{"/help"}));

struct LoadFailure {
    Args params;
    std::string secondLine;
};

class ModuleNotLoadableTest : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(ModuleNotLoadableTest, ReportsWhyAndCloses)
{
    TScriptedView view;
    TForm1 form(view, WithProgram(GetParam().params));
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    EXPECT_EQ(view.boxes, OneBox("Не вдається завантажити бібліотеку PKCS#11\r\n" + GetParam().secondLine, MbOk | MbIconError));
    EXPECT_EQ(view.repaints, 1);
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(view.tokens.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Startup, ModuleNotLoadableTest,
    ::testing::Values(LoadFailure{{"/m", "/no/such/module.so"}, "Unable to locate/load PKCS#11 library: /no/such/module.so"},
                      LoadFailure{{"/a", "-m", "/no/such/module.so"}, "Unable to locate/load PKCS#11 library: /no/such/module.so"},
                      LoadFailure{{"/m", "libc.so.6", "/a"}, "Library specified doesn't support the PKCS#11 API"},
                      LoadFailure{{"/c", "/m"}, "Unable to locate/load PKCS#11 library: "},
                      LoadFailure{{}, "Unable to locate/load PKCS#11 library: libQelt5CryptokiD.so"}));

TEST(Startup, NoTokenListedReportsWhyAndCloses)
{
    // SoftHSM2 with an empty token folder lists one free slot only; a module that refuses to
    // start lists nothing.
    TTempDir temp;
    const std::string conf = temp.Path() + "/softhsm2.conf";
    Shell("printf 'directories.tokendir = %s\\n' " + Quoted(temp.Path()) + " > " + Quoted(conf));
    TTestToken refusing;
    struct Case {
        std::string module, conf, faults, message;
    };
    const std::vector<Case> cases = {
        {TOKENCERT_SOFTHSM, conf, "", "Немає підключених токенів або карт\r\nПідключіть пристрій і повторіть операцію"},
        {TOKENCERT_FAULT_MODULE, std::getenv("SOFTHSM2_CONF"), "fail:C_Initialize=0x6",
         "Модуль PKCS#11 не вдалося запустити: CKR_FUNCTION_FAILED\r\nКод: 00000006"},
    };
    for (const Case& c : cases) {
        setenv("SOFTHSM2_CONF", c.conf.c_str(), 1);
        setenv("P11FAULT", c.faults.c_str(), 1);
        TScriptedView view;
        TForm1 form(view, {"tokencert", "/m", c.module});
        EXPECT_EQ(StartForm(form, view), EXIT_FAILED) << c.module;
        EXPECT_EQ(view.boxes, OneBox(c.message, MbOk | MbIconError));
        EXPECT_TRUE(view.closed);
        FinalizeSoftHsm();
    }
}

// Two tokens, "tokencert" and "Бухгалтерія", in either order.
class TokenSwitch : public ::testing::Test {
public:
    void SetUp() override { AddSecondToken("Бухгалтерія"); }

    TTestToken token;
    TScriptedView view;
};

TEST_F(TokenSwitch, PreselectsTheTokenByLabelOrSerialNumber)
{
    const std::vector<TListedToken> listed = TokensListed();
    ASSERT_EQ(listed.size(), 2u);
    const int second = listed[1].label == "Бухгалтерія" ? 1 : 0;
    for (const auto& [wanted, position] : std::vector<std::pair<std::string, int>>{
             {"Бухгалтерія", second}, {" Бухгалтерія  ", second}, {"tokencert", 1 - second},
             {listed[1].serial, 1}, {listed[0].serial, 0}}) {
        view = TScriptedView();
        TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/t", wanted});
        EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN) << wanted;
        EXPECT_EQ(view.selected, position) << wanted;
        EXPECT_TRUE(view.boxes.empty()) << wanted;
        EXPECT_FALSE(view.closed) << wanted;
    }
    ASSERT_EQ(view.tokens.size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(view.tokens[static_cast<std::size_t>(i)].first.starts_with(listed[static_cast<std::size_t>(i)].label + " ("))
            << view.tokens[static_cast<std::size_t>(i)].first;
}

TEST_F(TokenSwitch, RunAtOnceTakesTheChosenToken)
{
    // The chosen token holds no key pair, the first one would.
    token.AddKeyWithOldCert("ec256", "k1", "01");
    token.Issue("k1", token.Folder() + "/k1.cer", 400);
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/t", "Бухгалтерія", "/a", "/p",
                       TTestToken::Pin});
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    EXPECT_EQ(view.boxes, OneBox("На токені не знайдено жодного ключа", MbOk | MbIconError));
}

TEST_F(TokenSwitch, SecondTokenSwitchCountsAndIsWarnedOf)
{
    const std::vector<TListedToken> listed = TokensListed();
    ASSERT_EQ(listed.size(), 2u);
    const int second = listed[1].label == "Бухгалтерія" ? 1 : 0;
    const TShownBox warning{"Параметр -t задано кілька разів, діє останній.", TForm1::Caption, MbOk | MbIconWarning, ""};
    struct Case {
        Args extra;
        bool console;
        std::vector<TShownBox> boxes;
    };
    // A window with /q shows no warning box, which would hold up an unattended run.
    const Case cases[] = {{{}, false, {warning}}, {{"/q"}, true, {warning}}, {{"/q"}, false, {}}};
    for (const Case& c : cases) {
        view = TScriptedView();
        Args params{"/m", TOKENCERT_SOFTHSM, "/t", "Склад", "-t", "Бухгалтерія"};
        params.insert(params.end(), c.extra.begin(), c.extra.end());
        TForm1 form(view, WithProgram(params));
        if (c.console)
            form.SetUnattended();
        form.FormCreate();
        form.FormShow();
        EXPECT_EQ(view.boxes, c.boxes) << c.console;
        EXPECT_EQ(view.selected, second) << c.console;
    }
}

TEST_F(TokenSwitch, UnknownTokenIsNamedWithTheTokensPresent)
{
    const std::vector<TListedToken> listed = TokensListed();
    ASSERT_EQ(listed.size(), 2u);
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/t", "Склад", "/a"});
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    EXPECT_EQ(view.boxes, OneBox("Токен «Склад» не знайдено.\r\nПідключені токени (мітка, серійний номер):\r\n«" +
                                     listed[0].label + "», " + listed[0].serial + "\r\n«" + listed[1].label + "», " +
                                     listed[1].serial,
                                 MbOk | MbIconError));
    EXPECT_TRUE(view.closed);
}

// A /t that fits two tokens chooses neither: the message lists both, the run never starts.
TEST(TokenSwitchAmbiguous, ListsTheMatchingTokensAndWritesNothing)
{
    struct Case {
        const char* title;
        bool labelIsSerial;  // the second token is labelled with the first's serial number
    };
    for (const Case& c : {Case{"two tokens labelled alike", false}, Case{"a label equal to a serial number", true}}) {
        SCOPED_TRACE(c.title);
        TTestToken token;
        token.AddKeyWithOldCert("ec256", "k1", "01");
        token.Issue("k1", token.Folder() + "/k1.cer", 400);
        const std::string first = TokensListed().at(0).serial;
        const std::string wanted = c.labelIsSerial ? first : "tokencert";
        AddSecondToken(wanted);
        const std::vector<TListedToken> listed = TokensListed();
        ASSERT_EQ(listed.size(), 2u);
        TScriptedView view;
        view.passwordDlg.answers = {TTestToken::Pin};
        TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/t", wanted, "/a"});

        EXPECT_EQ(StartForm(form, view), EXIT_FAILED);

        std::string text = "Токен «" + wanted + "» не визначено однозначно: таку мітку або серійний номер мають "
                           "кілька підключених токенів.\r\nВкажіть мітку чи серійний номер, що є лише в одного з "
                           "них.\r\nВідповідні токени (мітка, серійний номер, слот):";
        for (const TListedToken& listedToken : listed)
            text += "\r\n«" + listedToken.label + "», " + listedToken.serial + ", " + listedToken.slot;
        EXPECT_EQ(view.boxes, OneBox(text, MbOk | MbIconError));
        EXPECT_TRUE(view.closed);
        // The renewal would have asked for the PIN.
        EXPECT_TRUE(view.passwordDlg.maxLens.empty());
    }
}

TEST(Startup, UnknownParametersAreNamedInConsoleModeOnly)
{
    const Args args = WithProgram({"/x", "/p", "/y", "stray", "/?"});
    TScriptedView console;
    TForm1 unattended(console, args);
    unattended.SetUnattended();
    EXPECT_EQ(StartForm(unattended, console), EXIT_WRITTEN);
    EXPECT_EQ(console.boxes, (std::vector<TShownBox>{
                                 {"Невідомий параметр проігноровано: /x", TForm1::Caption, MbOk | MbIconWarning, ""},
                                 {"Невідомий параметр проігноровано: stray", TForm1::Caption, MbOk | MbIconWarning, ""},
                                 {HelpText, TForm1::Caption, MbOk, ""}}));

    TScriptedView window;
    TForm1 windowForm(window, args);
    EXPECT_EQ(StartForm(windowForm, window), EXIT_WRITTEN);
    EXPECT_EQ(window.boxes, OneBox(HelpText, MbOk));
}

struct FolderCase {
    Args params;
    std::string folder;
};

class FolderSwitchTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderSwitchTest, FillsTheFolderFieldWhenShown)
{
    TScriptedView view;
    Args params{"/m", "/no/such/module.so"};
    params.insert(params.end(), GetParam().params.begin(), GetParam().params.end());
    TForm1 form(view, WithProgram(params));
    form.FormCreate();
    form.FormShow();
    EXPECT_EQ(view.folder, GetParam().folder);
    EXPECT_TRUE(view.autoStartPosted);
}

INSTANTIATE_TEST_SUITE_P(Startup, FolderSwitchTest,
                         ::testing::Values(FolderCase{{}, ""}, FolderCase{{"/f", "/srv/certs"}, "/srv/certs"},
                                           FolderCase{{"-f", "/q"}, "/q"}, FolderCase{{"/f"}, ""},
                                           FolderCase{{"/f", "first", "/f", "second"}, "second"}));

TEST(FolderPicker, StartsAtAnExistingFolderAndKeepsTheTextOnCancel)
{
    TTempDir temp;
    TScriptedView view;
    TForm1 form(view, {"tokencert"});

    view.folder = temp.Path();
    form.BtFolderClick();
    view.folder = temp.Path() + "/missing";
    form.BtFolderClick();
    EXPECT_EQ(view.folder, temp.Path() + "/missing");

    view.pickedFolder = "/chosen";
    form.BtFolderClick();
    EXPECT_EQ(view.folder, "/chosen");

    using Call = std::pair<std::string, std::string>;
    const std::string title = "Вкажіть папку з сертифікатами";
    EXPECT_EQ(view.pickerCalls, (std::vector<Call>{{title, temp.Path()}, {title, ""}, {title, ""}}));
    EXPECT_TRUE(view.boxes.empty());
}
}
