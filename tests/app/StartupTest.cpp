#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FormRun.h"
#include "TestToken.h"
#include "app/CommandLine.h"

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

INSTANTIATE_TEST_SUITE_P(Startup, HelpTest,
                         ::testing::Values(Args{"/?"}, Args{"-?"}, Args{"/a", "-?", "/m", "/no/such/module.so"},
                                           Args{"/p", "1234", "/q", "/?", "/f", "/tmp"}));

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

TEST(Startup, NoTokenReportsAndCloses)
{
    // A module whose slot list stays empty: SoftHSM2 with its token folder missing.
    TTempDir temp;
    const std::string conf = temp.Path() + "/softhsm2.conf";
    Shell("printf 'directories.tokendir = %s/missing\\n' " + Quoted(temp.Path()) + " > " + Quoted(conf));
    setenv("SOFTHSM2_CONF", conf.c_str(), 1);

    TScriptedView view;
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM});
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    EXPECT_EQ(view.boxes, OneBox("Немає підключених токенів або карт\r\nПідключіть пристрій і повторіть операцію",
                                 MbOk | MbIconError));
    EXPECT_TRUE(view.closed);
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
                                           FolderCase{{"/f", "first", "/f", "second"}, "first"}));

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
