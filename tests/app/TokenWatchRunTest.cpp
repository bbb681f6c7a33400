// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "FormRun.h"
#include "JsonLines.h"
#include "TwoTokens.h"
#include "app/RunText.h"
#include "ui/console/ConsoleView.h"

namespace {
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// Two tokens holding the pair k1 (TTwoTokens), "Склад" plugged in only while a file exists;
// the fault module stands between, telling slot events or refusing to.
class PluggedTokens : public ::testing::TestWithParam<bool> {
public:
    PluggedTokens()
    {
        const std::vector<TListedToken> listed = TokensListed();
        for (std::size_t i = 0; i < listed.size(); ++i)
            if (listed[i].label == TTwoTokens::OtherLabel)
                faults = "present:" + std::to_string(i) + "=" + plugged;
        // Or not telling them at all: CKR_FUNCTION_NOT_SUPPORTED.
        faults += GetParam() ? ",slotevents" : ",fail:C_WaitForSlotEvent=0x54";
        setenv("P11FAULT", faults.c_str(), 1);
        Plug();
    }
    ~PluggedTokens() override { unsetenv("P11FAULT"); }

    void Plug() const { std::ofstream{plugged}; }
    void Pull() const { std::filesystem::remove(plugged); }

    // A PIN list with both tokens' PINs.
    std::string PinList() const
    {
        const std::string path = temp.File("pins").string();
        std::ofstream file(path);
        for (const TListedToken& listed : TokensListed())
            file << listed.serial << " "
                 << (listed.label == TTwoTokens::OtherLabel ? TTwoTokens::OtherPin : TTokenFolder::Pin) << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return path;
    }

    std::vector<std::string> Listed() const
    {
        std::vector<std::string> texts;
        for (const auto& [text, slot] : view.tokens)
            texts.push_back(text.substr(0, text.find(' ')));
        return texts;
    }

    std::string Selected() const
    {
        return view.selected < 0 ? "" : Listed().at(static_cast<std::size_t>(view.selected));
    }

    TTwoTokens tokens;
    TTempDir temp;
    const std::string plugged = temp.File("plugged").string();
    std::string faults;
    TScriptedView view;
};

// The chosen token stays chosen while the other comes and goes; with none left, the text
// stands in place of the list and the button is disabled until a token comes back.
TEST_P(PluggedTokens, IdleWindowFollowsTheTokensAndKeepsTheChosenOne)
{
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_FAULT_MODULE, "/f", tokens.Folder()});
    form.SetTokenPollInterval(0ms);
    ASSERT_EQ(StartForm(form, view), EXIT_WRITTEN);
    ASSERT_EQ(view.tokens.size(), 2u);
    view.selected = Listed()[0] == "tokencert" ? 0 : 1;

    Pull();
    form.IdleTick();
    EXPECT_EQ(Listed(), Args{"tokencert"});
    EXPECT_EQ(Selected(), "tokencert");
    Plug();
    form.IdleTick();
    EXPECT_EQ(view.tokens.size(), 2u);
    EXPECT_EQ(Selected(), "tokencert");
    EXPECT_TRUE(view.UpdateEnabled());

    // The one pulled out was chosen: the one left is.
    view.selected = Listed()[0] == "tokencert" ? 1 : 0;
    form.IdleTick();
    EXPECT_EQ(Selected(), TTwoTokens::OtherLabel);
    Pull();
    form.IdleTick();
    EXPECT_EQ(Selected(), "tokencert");
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_FALSE(view.closed);
}

// /w in a window: the tokens there at the start are run once each, a token pulled out and
// plugged in again is run again, one line each; the record holds every run.
TEST_P(PluggedTokens, WaitingWindowRunsEachTokenAsItComes)
{
    const std::string record = temp.File("record.jsonl").string();
    {
        TForm1 form(
            view,
            {"tokencert", "/m", TOKENCERT_FAULT_MODULE, "/f", tokens.Folder(), "/w", "/pins", PinList(), "/l", record});
        form.SetTokenPollInterval(0ms);
        StartForm(form, view);
        EXPECT_EQ(view.runLines.size(), 2u);
        form.IdleTick();
        EXPECT_EQ(view.runLines.size(), 2u);
        Pull();
        form.IdleTick();
        Plug();
        form.IdleTick();
        form.IdleTick();
        EXPECT_EQ(form.ExitStatus(), EXIT_WRITTEN);
    }
    const std::string other = TTwoTokens::NameOf(TTwoTokens::OtherLabel);
    EXPECT_EQ(
        view.runLines,
        (Args{TTwoTokens::NameOf(Listed()[0]) + " — записано сертифікатів: 1",
              TTwoTokens::NameOf(Listed()[1]) + " — записано сертифікатів: 1", other + " — нових сертифікатів немає"}));
    EXPECT_TRUE(view.boxes.empty()) << WithoutDetails(view.boxes)[0].text;
    EXPECT_TRUE(view.passwordDlg.prompts.empty());
    EXPECT_TRUE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherHoldsNewCertificate());
    // The serial number of each token run the record holds, and of each one it ends.
    const TParsed parsed = ParseJsonLines(record);
    std::multiset<std::string> started, ended;
    for (const auto& [key, value] : parsed) {
        const std::string line = key.substr(0, key.find('.'));
        if (key == line + ".event" && (value == "\"start\"" || value == "\"end\""))
            (value == "\"start\"" ? started : ended).insert(parsed.at(line + ".tokenSerial"));
    }
    std::multiset<std::string> serials;
    for (const TListedToken& listed : TokensListed())
        serials.insert("\"" + listed.serial + "\"");
    for (const TListedToken& listed : TokensListed())
        if (listed.label == TTwoTokens::OtherLabel)
            serials.insert("\"" + listed.serial + "\"");
    EXPECT_EQ(started, serials);
    EXPECT_EQ(ended, serials);
}

// /p, which "Склад" refuses, is sent to it once: plugged in again, the token is asked for its
// PIN at once (here the dialog is cancelled both times, and the line says so).
TEST_P(PluggedTokens, WaitingWindowSendsARefusedPinOnce)
{
    TForm1 form(view,
                {"tokencert", "/m", TOKENCERT_FAULT_MODULE, "/f", tokens.Folder(), "/w", "/p", TTokenFolder::Pin});
    form.SetTokenPollInterval(0ms);
    StartForm(form, view);
    const auto wrongPinBoxes = [&] {
        return std::count_if(view.boxes.begin(), view.boxes.end(), [](const TShownBox& box) {
            return box.text.find("Неправильний ПІН-код") != std::string::npos;
        });
    };
    EXPECT_EQ(wrongPinBoxes(), 1);
    const std::size_t asked = view.passwordDlg.prompts.size();

    Pull();
    form.IdleTick();
    Plug();
    form.IdleTick();
    ASSERT_EQ(view.runLines.size(), 3u);
    EXPECT_EQ(view.runLines.back(), TTwoTokens::NameOf(TTwoTokens::OtherLabel) + " — скасовано");
    EXPECT_EQ(wrongPinBoxes(), 1);
    EXPECT_EQ(view.passwordDlg.prompts.size(), asked + 1);
    EXPECT_TRUE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
    EXPECT_EQ(form.ExitStatus(), EXIT_FAILED);
}

INSTANTIATE_TEST_SUITE_P(SlotEventsOrPolling, PluggedTokens, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& tested) {
                             return tested.param ? "SlotEvents" : "Polling";
                         });

// A window started with no token shows why in place of the list and waits; the token plugged
// in is listed and chosen.
TEST(IdleWindow, StartedWithoutATokenWaitsForOne)
{
    TTestToken token;
    TTempDir temp;
    const std::string plugged = temp.File("plugged").string();
    setenv("P11FAULT", ("present:0=" + plugged + ",slotevents").c_str(), 1);
    TScriptedView view;
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_FAULT_MODULE});
    EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN);
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_FALSE(view.closed);
    ASSERT_TRUE(view.noTokens);
    // The text names the module after the no-token lines.
    EXPECT_TRUE(view.noTokens->starts_with(std::string(NoTokensText) + "\r\nМодуль: " TOKENCERT_FAULT_MODULE))
        << *view.noTokens;
    EXPECT_FALSE(view.UpdateEnabled());

    form.IdleTick();
    EXPECT_FALSE(view.UpdateEnabled());
    std::ofstream{plugged};
    form.IdleTick();
    ASSERT_EQ(view.tokens.size(), 1u);
    EXPECT_EQ(view.selected, 0);
    EXPECT_TRUE(view.UpdateEnabled());
    unsetenv("P11FAULT");
}

// /w waits for every token: one token cannot be named beside it.
TEST(WaitForTokens, RefusesOneTokenNamed)
{
    TTestToken token;
    TScriptedView view;
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/w", "/t", "tokencert"});
    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);
    EXPECT_EQ(view.boxes, OneBox(WaitWithOneTokenText, MbOk | MbIconError));
    EXPECT_TRUE(view.closed);
}
}  // namespace
