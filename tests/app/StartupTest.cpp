// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "FormRun.h"
#include "app/LoginTexts.h"
#include "TestToken.h"
#include "app/CommandLine.h"
#include "common/Version.h"

namespace {
using Args = std::vector<std::string>;

// Puts the program name in front as the first argument, so a case lists only its switches. For
// example, {"/?"} becomes {"tokencert", "/?"}.
Args WithProgram(const Args& params)
{
    Args args{"tokencert"};
    args.insert(args.end(), params.begin(), params.end());
    return args;
}

// Each parameter is one argument list that must end in the help box alone.
class HelpTest : public ::testing::TestWithParam<Args> { };

// Help takes priority over every other switch, even /m with a missing module. No auto start is
// posted, and the folder field keeps the view's "(untouched)" default, so SetFolderText was never
// called.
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

// The version box text is "tokencert " joined at compile time with TOKENCERT_VERSION. A later /m
// naming a missing module still produces no load failure box.
TEST(Startup, VersionIsOneLineAndTheEndBeforeTheWindowIsShown)
{
    TScriptedView view;
    TForm1 form(view, WithProgram({"/a", "--version", "/m", "/no/such/module.so"}));
    EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN);
    EXPECT_EQ(view.boxes, OneBox("tokencert " TOKENCERT_VERSION, MbOk));
    EXPECT_FALSE(view.autoStartPosted);
}

// The help switch is recognised with either a slash or a dash, in long forms, and after other
// switches, including /p with its value.
INSTANTIATE_TEST_SUITE_P(Startup, HelpTest,
                         ::testing::Values(Args{"/?"}, Args{"-?"}, Args{"/a", "-?", "/m", "/no/such/module.so"},
                                           Args{"/p", "1234", "/q", "/?", "/f", "/tmp"}, Args{"-h"}, Args{"--help"},
                                           Args{"/help"}));

// module is the path the message names; lastLine is the loader's own error text, which closes the
// message.
struct LoadFailure {
    Args params;
    std::string module, lastLine;
};

class ModuleNotLoadableTest : public ::testing::TestWithParam<LoadFailure> { };

// The message names the module, where it came from and what to do, then ends with the loader's
// error. The box offers the extra button, but extraBoxAnswers is empty, so the box answers IdOk
// and the picker is never opened. The window is repainted once and then closed, with no token
// listed.
TEST_P(ModuleNotLoadableTest, ReportsWhichWhyAndWhatToDoThenCloses)
{
    TScriptedView view;
    TForm1 form(view, WithProgram(GetParam().params));
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    const std::string text = "Не вдається завантажити бібліотеку PKCS#11 " + GetParam().module +
        "\r\nЗвідки: параметр /m.\r\nНатисніть «Вказати модуль…» і виберіть файл модуля "
        "токена, програма його запам'ятає.\r\n" +
        GetParam().lastLine;
    EXPECT_EQ(view.boxes, OneBox(text, MbOk | MbIconError));
    EXPECT_EQ(view.extraButtons, std::vector<std::string>{"Вказати модуль…"});
    EXPECT_TRUE(view.modulePickerTitles.empty());
    EXPECT_EQ(view.repaints, 1);
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(view.tokens.empty());
}

// libc.so.6 loads but is refused as not PKCS#11. "/m" at the end of the arguments has no value, so
// the module is the empty string and the loader's line ends after the colon.
INSTANTIATE_TEST_SUITE_P(Startup, ModuleNotLoadableTest,
                         ::testing::Values(LoadFailure{{"/m", "/no/such/module.so"},
                                                       "/no/such/module.so",
                                                       "Unable to locate/load PKCS#11 library: /no/such/module.so"},
                                           LoadFailure{{"/a", "-m", "/no/such/module.so"},
                                                       "/no/such/module.so",
                                                       "Unable to locate/load PKCS#11 library: /no/such/module.so"},
                                           LoadFailure{{"/m", "libc.so.6", "/a"},
                                                       "libc.so.6",
                                                       "Library specified doesn't support the PKCS#11 API"},
                                           LoadFailure{{"/c", "/m"}, "", "Unable to locate/load PKCS#11 library: "}));

// The user's settings in a folder of the test's own.
class UserSettings : public ::testing::Test {
public:
    // Points XDG_CONFIG_HOME at the temporary folder, so the settings are read from File() there.
    // TearDown removes the variable so that it does not leak into other tests.
    void SetUp() override { setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    // printf '%s' writes the text literally, so a % in it is never taken as a format. Both the
    // text and the path are quoted for the shell.
    void Write(const std::string& text) { Shell("printf '%s' " + Quoted(text) + " > " + Quoted(File())); }
    std::string File() const { return temp.Path() + "/tokencert.conf"; }

    TTempDir temp;
    TScriptedView view;
};

TEST_F(UserSettings, APickedModuleThatLoadsIsRememberedAndTheWindowGoesOn)
{
    TTestToken token;
    Write("folder=/srv/certs\nmodule=/no/such/module.so\n");
    view.extraBoxAnswers = {IdExtra, IdExtra, IdExtra};
    view.pickedModules = {std::nullopt, "/no/other.so", TOKENCERT_SOFTHSM};
    TForm1 form(view, {"tokencert"});
    EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN);
    ASSERT_EQ(view.boxes.size(), 3u);
    EXPECT_TRUE(view.boxes[0].text.starts_with("Не вдається завантажити бібліотеку PKCS#11 /no/such/module.so\r\n"
                                               "Звідки: налаштування " +
                                               File() + ", рядок 2.\r\n"))
        << view.boxes[0].text;
    // The picker was cancelled: the same box again.
    EXPECT_EQ(view.boxes[1], view.boxes[0]);
    EXPECT_TRUE(view.boxes[2].text.starts_with("Не вдається завантажити бібліотеку PKCS#11 /no/other.so\r\n"
                                               "Звідки: вибрано у вікні.\r\n"))
        << view.boxes[2].text;
    EXPECT_EQ(view.modulePickerTitles.size(), 3u);
    EXPECT_EQ(view.tokens.size(), 1u);
    EXPECT_EQ(view.selected, 0);
    EXPECT_FALSE(view.closed);
    EXPECT_EQ(view.folder, "/srv/certs");
    const TBytes remembered = ReadFile(File());
    EXPECT_EQ(std::string(remembered.begin(), remembered.end()), "folder=/srv/certs\nmodule=" TOKENCERT_SOFTHSM "\n");
}

// The module shows no token: the person picks the token's module beside the text, and the list
// fills from it.
TEST_F(UserSettings, AModulePickedBesideTheNoTokenTextFillsTheList)
{
    // P11FAULT is set for the fault module, which then lists no token. The variable is removed
    // once the start has returned.
    TTestToken token;
    setenv("P11FAULT", "absent:0", 1);
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_FAULT_MODULE});
    EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN);
    unsetenv("P11FAULT");
    EXPECT_TRUE(view.boxes.empty());
    ASSERT_TRUE(view.noTokens);
    // The no-token text names the module and its source, then adds the picker hint, because a
    // picker is available.
    EXPECT_EQ(*view.noTokens, "Немає підключених токенів або карт\r\nПідключіть пристрій і повторіть операцію\r\n"
                              "Модуль: " TOKENCERT_FAULT_MODULE "\r\nЗвідки: параметр /m.\r\nНатисніть «Вказати "
                              "модуль…» і виберіть файл модуля токена, програма його запам'ятає.");
    EXPECT_TRUE(view.modulePickerOffered);
    view.pickedModules = {TOKENCERT_SOFTHSM};
    // The picked SoftHSM module loads and fills the list with the one test token, labelled
    // "tokencert". No settings file existed before, so the new file holds only the module line.
    form.BtModuleClick();
    ASSERT_EQ(view.tokens.size(), 1u);
    EXPECT_TRUE(view.tokens[0].first.starts_with("tokencert (")) << view.tokens[0].first;
    EXPECT_EQ(view.selected, 0);
    EXPECT_FALSE(view.closed);
    const TBytes remembered = ReadFile(File());
    EXPECT_EQ(std::string(remembered.begin(), remembered.end()), "module=" TOKENCERT_SOFTHSM "\n");

    // Once tokens are listed, the picker offer beside the no-token text is withdrawn.
    EXPECT_FALSE(view.modulePickerOffered);
}

// The button beside the no-token text: a module that does not load says so and offers the
// picker again; the one that loads fills the list and the button goes.
TEST_F(UserSettings, TheModuleButtonPicksUntilAModuleLoads)
{
    // modulePickerOffered is set by hand to stand for the no-token state. The first pick fails and
    // shows one box; its IdExtra answer reopens the picker, and the second pick loads.
    TTestToken token;
    TForm1 form(view, {"tokencert"});
    view.extraBoxAnswers = {IdExtra};
    view.pickedModules = {"/no/such/module.so", TOKENCERT_SOFTHSM};
    view.modulePickerOffered = true;
    form.BtModuleClick();
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_TRUE(view.boxes[0].text.starts_with("Не вдається завантажити бібліотеку PKCS#11 /no/such/module.so\r\n"
                                               "Звідки: вибрано у вікні.\r\n"))
        << view.boxes[0].text;
    ASSERT_EQ(view.tokens.size(), 1u);
    EXPECT_EQ(view.selected, 0);
    EXPECT_FALSE(view.modulePickerOffered);
    EXPECT_FALSE(view.closed);
}

// Days are a whole number, so that no typo silences the warnings or sets them off every day.
TEST_F(UserSettings, WarnDaysThatAreNoWholeNumberOfDaysAreNamed)
{
    // Each value is rejected: letters, a negative, a fraction, 3651 (one past the 3650 limit), a
    // large number, and exponent notation. The view is replaced on each pass because boxes
    // accumulate.
    TTestToken token;
    for (const char* days : {"abc", "-1", "12.5", "3651", "99999", "1e3"}) {
        view = TScriptedView();
        Write(std::string("warn-days=") + days + "\n");
        TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM});
        EXPECT_EQ(StartForm(form, view), EXIT_FAILED) << days;
        EXPECT_EQ(view.boxes,
                  OneBox("Хибна кількість днів для попередження про закінчення сертифіката (" + File() +
                             ", рядок 1): «" + days + "»\r\nВкажіть ціле число від 0 до 3650.",
                         MbOk | MbIconError))
            << days;
    }
}

TEST_F(UserSettings, ABadSettingIsNamedAndNothingIsLoaded)
{
    TTestToken token;
    Write("folder=/srv/certs\nmdule=" TOKENCERT_SOFTHSM "\n");
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM});
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    EXPECT_EQ(view.boxes,
              OneBox("Невідомий ключ налаштувань (" + File() +
                         ", рядок 2): «mdule»\r\n"
                         "Відомі ключі: module, folder, log, warn-days.",
                     MbOk | MbIconError));
    EXPECT_TRUE(view.tokens.empty());
    EXPECT_TRUE(view.closed);
}

// The start stops at its first failure: the PIN list is read before the settings.
TEST_F(UserSettings, AStartThatFailsTwiceTellsItsFirstFailureAlone)
{
    // Two failures are present: a misspelled settings key, and /pins given together with /p. Only
    // the PIN switch box is shown, which proves the switches are checked first.
    Write("mdule=" TOKENCERT_SOFTHSM "\n");
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/pins", temp.Path() + "/pins", "/p", "1234"});
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    EXPECT_EQ(view.boxes, OneBox(PinSwitchesTogetherText, MbOk | MbIconError));
    EXPECT_TRUE(view.closed);
}

TEST_F(UserSettings, TheFolderSettingFillsTheFieldUnlessFIsGiven)
{
    // Spaces around "=" are dropped, while the space inside the value is kept, as the expected
    // field text shows.
    Write("folder = /srv/from setting\n");
    for (const auto& [params, folder] :
         std::vector<std::pair<Args, std::string>>{{{}, "/srv/from setting"}, {{"/f", "/srv/given"}, "/srv/given"}}) {
        view = TScriptedView();
        Args args = WithProgram({"/m", "/no/such/module.so"});
        args.insert(args.end(), params.begin(), params.end());
        TForm1 form(view, args);
        // Only FormShow runs, without StartForm. The folder field is filled even though the module
        // named by /m is missing.
        form.FormShow();
        EXPECT_EQ(view.folder, folder);
    }
}

// Without a file picker, the message tells the user to fix the module through /m or the settings
// file. The settings path is built from XDG_CONFIG_HOME, and that folder need not exist.
TEST(Startup, WithoutAPickerTheFailureNamesTheSettingFile)
{
    setenv("XDG_CONFIG_HOME", "/home/me/.cfg", 1);
    TScriptedView view;
    view.canPickFile = false;
    TForm1 form(view, {"tokencert", "/m", "/no/such/module.so"});
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(view.boxes,
              OneBox("Не вдається завантажити бібліотеку PKCS#11 /no/such/module.so\r\nЗвідки: параметр /m.\r\n"
                     "Вкажіть модуль токена параметром /m або рядком module=ШЛЯХ у файлі "
                     "/home/me/.cfg/tokencert.conf.\r\nUnable to locate/load PKCS#11 library: /no/such/module.so",
                     MbOk | MbIconError));
}

// A window waits for a token instead (see TokenWatchRunTest).
TEST(Startup, NoTokenListedReportsWhyAndClosesWithRunAtOnce)
{
    // SoftHSM2 with an empty token folder lists one free slot only; a module that refuses to
    // start lists nothing, which a window says as well.
    TTempDir temp;
    // Writes a SoftHSM configuration whose token folder is the empty temporary folder.
    const std::string conf = temp.Path() + "/softhsm2.conf";
    Shell("printf 'directories.tokendir = %s\\n' " + Quoted(temp.Path()) + " > " + Quoted(conf));
    TTestToken refusing;
    const std::string noToken = "Немає підключених токенів або карт\r\nПідключіть пристрій і повторіть операцію\r\n"
                                "Модуль: " TOKENCERT_SOFTHSM "\r\nЗвідки: параметр /m.";
    struct Case {
        std::string module, conf, faults, message;
        bool runAtOnce;
    };
    // The first case expects the plain no-token text, and /a still ends the start. The second case
    // makes C_Initialize fail with code 6, shown both by name and as eight hex digits.
    const std::vector<Case> cases = {
        {TOKENCERT_SOFTHSM, conf, "", noToken, true},
        {TOKENCERT_FAULT_MODULE, std::getenv("SOFTHSM2_CONF"), "fail:C_Initialize=0x6",
         "Модуль PKCS#11 не вдалося запустити: CKR_FUNCTION_FAILED\r\nКод: 00000006", false},
    };
    for (const Case& c : cases) {
        setenv("SOFTHSM2_CONF", c.conf.c_str(), 1);
        setenv("P11FAULT", c.faults.c_str(), 1);
        TScriptedView view;
        std::vector<std::string> args{"tokencert", "/m", c.module};
        if (c.runAtOnce)
            args.push_back("/a");
        TForm1 form(view, args);
        // Both cases fail the start, offer no extra button and close the window.
        EXPECT_EQ(StartForm(form, view), EXIT_FAILED) << c.module;
        EXPECT_EQ(view.boxes, OneBox(c.message, MbOk | MbIconError));
        EXPECT_TRUE(view.extraButtons.empty()) << c.message;
        EXPECT_TRUE(view.closed);
        FinalizeSoftHsm();
    }
}

// Two tokens, "tokencert" and "Бухгалтерія", in either order.
class TokenSwitch : public ::testing::Test {
public:
    // Adds a second token labelled "Бухгалтерія" beside the test token "tokencert".
    void SetUp() override { AddSecondToken("Бухгалтерія"); }

    TTestToken token;
    TScriptedView view;
};

TEST_F(TokenSwitch, PreselectsTheTokenByLabelOrSerialNumber)
{
    const std::vector<TListedToken> listed = TokensListed();
    ASSERT_EQ(listed.size(), 2u);
    // The module does not fix the order of the two tokens, so the test looks up where
    // "Бухгалтерія" landed.
    const int second = listed[1].label == "Бухгалтерія" ? 1 : 0;
    // A label is matched after trimming the spaces around it. A serial number picks its own token,
    // whatever the label order.
    for (const auto& [wanted, position] : std::vector<std::pair<std::string, int>>{{"Бухгалтерія", second},
                                                                                   {" Бухгалтерія  ", second},
                                                                                   {"tokencert", 1 - second},
                                                                                   {listed[1].serial, 1},
                                                                                   {listed[0].serial, 0}}) {
        view = TScriptedView();
        TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/t", wanted});
        EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN) << wanted;
        EXPECT_EQ(view.selected, position) << wanted;
        EXPECT_TRUE(view.boxes.empty()) << wanted;
        EXPECT_FALSE(view.closed) << wanted;
    }
    // The view left by the last pass is checked. Each entry starts with its token's label and "
    // (", in the order the tokens are listed.
    ASSERT_EQ(view.tokens.size(), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(view.tokens[static_cast<std::size_t>(i)].first.starts_with(
            listed[static_cast<std::size_t>(i)].label + " ("))
            << view.tokens[static_cast<std::size_t>(i)].first;
}

TEST_F(TokenSwitch, RunAtOnceTakesTheChosenToken)
{
    // The chosen token holds no key pair, the first one would.
    token.AddKeyWithOldCert("ec256", "k1", "01");
    // The key pair is on "tokencert", not on the chosen token. /a therefore fails with "no key
    // found", which proves the run uses the /t token rather than the first one.
    token.Issue("k1", token.Folder() + "/k1.cer", 400);
    TForm1 form(
        view,
        {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/t", "Бухгалтерія", "/a", "/p", TTestToken::Pin});
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    EXPECT_EQ(view.boxes, OneBox("На токені не знайдено жодного ключа", MbOk | MbIconError));
}

TEST_F(TokenSwitch, SecondTokenSwitchCountsAndIsWarnedOf)
{
    const std::vector<TListedToken> listed = TokensListed();
    ASSERT_EQ(listed.size(), 2u);
    const int second = listed[1].label == "Бухгалтерія" ? 1 : 0;
    // The warning that /t was given more than once, and that the last one wins, has the form's
    // caption and a warning icon.
    const TShownBox warning{"Параметр -t задано кілька разів, діє останній.", TForm1::Caption, MbOk | MbIconWarning,
                            ""};
    struct Case {
        Args extra;
        bool console;
        std::vector<TShownBox> boxes;
    };
    // A window with /q shows no warning box, which would hold up an unattended run.
    const Case cases[] = {{{}, false, {warning}}, {{"/q"}, true, {warning}}, {{"/q"}, false, {}}};
    for (const Case& c : cases) {
        view = TScriptedView();
        // "Склад" fits no token, but the later -t "Бухгалтерія" replaces it, so the second token
        // is selected in every case.
        Args params{"/m", TOKENCERT_SOFTHSM, "/t", "Склад", "-t", "Бухгалтерія"};
        params.insert(params.end(), c.extra.begin(), c.extra.end());
        TForm1 form(view, WithProgram(params));
        if (c.console)
            form.SetUnattended();
        // FormCreate and FormShow are called directly, so the switches take effect without
        // StartForm.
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
    // An unknown label fails the start. The message lists each connected token's label and serial
    // number, in listed order.
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/t", "Склад", "/a"});
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    EXPECT_EQ(view.boxes,
              OneBox("Токен «Склад» не знайдено.\r\nПідключені токени (мітка, серійний номер):\r\n«" + listed[0].label +
                         "», " + listed[0].serial + "\r\n«" + listed[1].label + "», " + listed[1].serial,
                     MbOk | MbIconError));
    EXPECT_TRUE(view.closed);
}

// The URI of "Бухгалтерія" as the plan shows it, fed back to /t.
const std::string BookkeepingUri = "pkcs11:token=%D0%91%D1%83%D1%85%D0%B3%D0%B0%D0%BB%D1%82%D0%B5%D1%80%D1%96%D1%8F";

TEST_F(TokenSwitch, UriPicksTheTokenWhoseAttributesAllMatch)
{
    const std::vector<TListedToken> listed = TokensListed();
    ASSERT_EQ(listed.size(), 2u);
    const int second = listed[1].label == "Бухгалтерія" ? 1 : 0;
    // Manufacturer and model fit both tokens, so token or serial makes the choice in each URI that
    // adds them.
    const std::string kind = ";manufacturer=SoftHSM%20project;model=SoftHSM%20v2";
    // The URIs cover a percent-encoded label, the scheme in capitals, serial numbers with the
    // attributes in either order, and a raw UTF-8 label.
    for (const auto& [wanted, position] :
         std::vector<std::pair<std::string, int>>{{BookkeepingUri, second},
                                                  {"PKCS11:token=tokencert" + kind, 1 - second},
                                                  {"pkcs11:serial=" + listed[0].serial + kind, 0},
                                                  {"pkcs11:model=SoftHSM%20v2;serial=" + listed[1].serial, 1},
                                                  // Unencoded UTF-8, as someone may type it.
                                                  {"pkcs11:token=Бухгалтерія", second}}) {
        view = TScriptedView();
        TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/t", wanted});
        EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN) << wanted;
        EXPECT_EQ(view.selected, position) << wanted;
        EXPECT_TRUE(view.boxes.empty()) << wanted;
    }
}

TEST_F(TokenSwitch, UriThatCannotNameATokenEndsTheStart)
{
    const std::vector<TListedToken> listed = TokensListed();
    ASSERT_EQ(listed.size(), 2u);
    const std::string tokenAttributes =
        "\r\nДля вибору токена підходять атрибути token, serial, manufacturer, model, slot-description, slot-id, "
        "library-description, library-manufacturer.";
    const std::string both = "pkcs11:manufacturer=SoftHSM%20project";
    std::string ambiguous = "Токен «" + both +
        "» не визначено однозначно: цей URI підходить до кількох підключених "
        "токенів.\r\nДодайте до URI атрибут, що відрізняє потрібний токен.\r\n"
        "Відповідні токени (мітка, серійний номер, слот):";
    for (const TListedToken& listedToken : listed)
        ambiguous += "\r\n«" + listedToken.label + "», " + listedToken.serial + ", " + listedToken.slot;
    // The cases are: manufacturer alone fits both tokens; a percent escape cut short; an attribute
    // without "="; an attribute given twice; an object attribute; an attribute that cannot be
    // compared with a token; and a well-formed URI that fits no token.
    const std::pair<std::string, std::string> cases[] = {
        {both, ambiguous},
        {"pkcs11:token=%D0%9",
         "PKCS#11 URI «pkcs11:token=%D0%9» хибний: у «token=%D0%9» є символ, якого URI не може "
         "містити, або «%» без двох шістнадцяткових цифр."},
        {"pkcs11:token", "PKCS#11 URI «pkcs11:token» хибний: у «token» немає «=»."},
        {"pkcs11:token=a;token=b", "PKCS#11 URI «pkcs11:token=a;token=b» хибний: атрибут «token=b» задано вдруге."},
        {"pkcs11:token=tokencert;object=k1",
         "PKCS#11 URI «pkcs11:token=tokencert;object=k1» не підходить для /t: "
         "«object=k1» називає об'єкт на токені, а програма оновлює весь токен." +
             tokenAttributes},
        {"pkcs11:library-version=2.20",
         "PKCS#11 URI «pkcs11:library-version=2.20» не підходить для /t: "
         "«library-version=2.20» не вдається порівняти з токеном." +
             tokenAttributes},
        {"pkcs11:token=%D0%A1%D0%BA%D0%BB%D0%B0%D0%B4",
         "Токен «pkcs11:token=%D0%A1%D0%BA%D0%BB%D0%B0%D0%B4» не знайдено.\r\nПідключені токени (мітка, серійний "
         "номер):\r\n«" +
             listed[0].label + "», " + listed[0].serial + "\r\n«" + listed[1].label + "», " + listed[1].serial},
    };
    for (const auto& [wanted, message] : cases) {
        view = TScriptedView();
        // /f and /a are given so that a run would otherwise start. Each bad URI must stop the
        // start first and close the window.
        TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/t", wanted, "/a"});
        EXPECT_EQ(StartForm(form, view), EXIT_FAILED) << wanted;
        EXPECT_EQ(view.boxes, OneBox(message, MbOk | MbIconError)) << wanted;
        EXPECT_TRUE(view.closed) << wanted;
    }
}

TEST_F(TokenSwitch, PlanBeginsWithTheTokensUriWhichPicksItAgain)
{
    const std::vector<TListedToken> listed = TokensListed();
    ASSERT_EQ(listed.size(), 2u);
    const int second = listed[1].label == "Бухгалтерія" ? 1 : 0;
    // The second token holds no key, so the plan box from this run is just the token line.
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/t", "Бухгалтерія", "/n", "/a"});
    StartForm(form, view);
    ASSERT_FALSE(view.boxes.empty());
    const std::string& plan = view.boxes.front().text;
    // The URI in the plan lists token, serial, manufacturer and model in that order, with the
    // label percent-encoded.
    const std::string uri = BookkeepingUri + ";serial=" + listed[static_cast<std::size_t>(second)].serial +
        ";manufacturer=SoftHSM%20project;model=SoftHSM%20v2";
    EXPECT_EQ(plan, "Токен: " + uri + "\r\n");

    view = TScriptedView();
    // Given back to /t, the URI alone picks the same token.
    TForm1 again(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/t", uri});
    EXPECT_EQ(StartForm(again, view), EXIT_WRITTEN);
    EXPECT_EQ(view.selected, second);
}

// A /t that fits two tokens chooses neither: the message lists both, the run never starts.
TEST(TokenSwitchAmbiguous, ListsTheMatchingTokensAndWritesNothing)
{
    struct Case {
        const char* title;
        bool labelIsSerial;  // the second token is labelled with the first's serial number
    };
    // In the second case, the serial of the first token also becomes the label of the second, so
    // the same text fits both tokens.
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
        // A PIN answer is scripted so that a run that went ahead could log in. The empty maxLens
        // below shows the dialog was never opened.
        view.passwordDlg.answers = {TTestToken::Pin};
        TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/t", wanted, "/a"});

        EXPECT_EQ(StartForm(form, view), EXIT_FAILED);

        std::string text = "Токен «" + wanted +
            "» не визначено однозначно: таку мітку або серійний номер мають "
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
    // /p takes "/y" as its value, so only /x and "stray" are reported as unknown.
    const Args args = WithProgram({"/x", "/p", "/y", "stray", "/?"});
    TScriptedView console;
    TForm1 unattended(console, args);
    unattended.SetUnattended();
    // In console mode, each unknown parameter gets a warning box before the help. A window shows
    // the help alone.
    EXPECT_EQ(StartForm(unattended, console), EXIT_WRITTEN);
    EXPECT_EQ(
        console.boxes,
        (std::vector<TShownBox>{{"Невідомий параметр проігноровано: /x", TForm1::Caption, MbOk | MbIconWarning, ""},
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

class FolderSwitchTest : public ::testing::TestWithParam<FolderCase> { };

// FormCreate and FormShow are enough to fill the folder field. Auto start is posted even though
// the module named by /m is missing.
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

// Without /f the field is empty. "-f /q" takes "/q" as the folder. "/f" with no value leaves the
// field empty, and the last of two /f switches wins.
INSTANTIATE_TEST_SUITE_P(Startup, FolderSwitchTest,
                         ::testing::Values(FolderCase{{}, ""}, FolderCase{{"/f", "/srv/certs"}, "/srv/certs"},
                                           FolderCase{{"-f", "/q"}, "/q"}, FolderCase{{"/f"}, ""},
                                           FolderCase{{"/f", "first", "/f", "second"}, "second"}));

TEST(FolderPicker, StartsAtAnExistingFolderAndKeepsTheTextOnCancel)
{
    TTempDir temp;
    TScriptedView view;
    TForm1 form(view, {"tokencert"});

    // The first click starts the picker at the existing folder. pickedFolder is empty, so the
    // picker is cancelled and the text stays.
    view.folder = temp.Path();
    form.BtFolderClick();
    // A folder that does not exist starts the picker with an empty start. The cancelled pick
    // leaves the typed text as it was.
    view.folder = temp.Path() + "/missing";
    form.BtFolderClick();
    EXPECT_EQ(view.folder, temp.Path() + "/missing");

    // A picked folder replaces the field text. The picker still starts empty, because the field
    // named a missing folder.
    view.pickedFolder = "/chosen";
    form.BtFolderClick();
    EXPECT_EQ(view.folder, "/chosen");

    using Call = std::pair<std::string, std::string>;
    const std::string title = "Вкажіть папку з сертифікатами";
    EXPECT_EQ(view.pickerCalls, (std::vector<Call>{{title, temp.Path()}, {title, ""}, {title, ""}}));
    EXPECT_TRUE(view.boxes.empty());
}
}  // namespace
