// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FormRun.h"
#include "TwoTokens.h"
#include "app/LoginTexts.h"
#include "app/RunText.h"
#include "app/TokenSweep.h"

namespace {
TEST(SweepOutcome, FailureOutweighsWritingWhichOutweighsNothingNewWhichOutweighsNoMatch)
{
    constexpr TOutcome Written = TOutcome::Written, Failed = TOutcome::Failed, NothingNew = TOutcome::NothingNew,
                       NoMatch = TOutcome::NoMatch;
    struct Case {
        std::vector<TOutcome> outcomes;
        TOutcome sweep;
    };
    const Case cases[] = {
        {{}, Failed},
        {{Written}, Written},
        {{NothingNew}, NothingNew},
        {{NoMatch}, NoMatch},
        {{Failed}, Failed},
        {{Written, Failed}, Failed},
        {{NoMatch, NothingNew, Failed}, Failed},
        {{NothingNew, Written}, Written},
        {{NoMatch, Written}, Written},
        {{NoMatch, NothingNew}, NothingNew},
        {{NothingNew, NoMatch}, NothingNew},
        {{NoMatch, NoMatch}, NoMatch},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::vector<TSweptToken> runs;
        for (TOutcome outcome : cases[i].outcomes)
            runs.push_back({"Токен «x»", outcome, 0});
        EXPECT_EQ(SweepOutcome(runs), cases[i].sweep) << "case " << i;
    }
}

// Who hears of each token's run: a console as each ends (failures even when quiet), a window
// once at the end (not when quiet).
TEST(SweepTokens, TellsEachTokensLineAsItsFrontEndWantsIt)
{
    const std::vector<TSweptToken> runs = {{"Токен «a»", TOutcome::Written, 2}, {"Токен «b»", TOutcome::Failed, 0}};
    const std::string written = "Токен «a» — записано сертифікатів: 2";
    const std::string failed = "Токен «b» — не виконано через помилку";
    using Shown = std::vector<std::pair<std::string, TMsgDlgType>>;
    struct Case {
        bool console, quiet;
        Shown shown;
    };
    const Case cases[] = {
        {true, false, {{written, mtInformation}, {failed, mtError}}},
        {true, true, {{failed, mtError}}},
        {false, false, {{"Підсумок за токенами:\r\n" + written + "\r\n" + failed, mtInformation}}},
        {false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "console " << c.console << ", quiet " << c.quiet);
        Shown shown;
        const TSweepVoice voice{c.console, c.quiet, false,
                                [&](const std::string& text, TMsgDlgType type) { shown.emplace_back(text, type); }};
        const TSweep sweep2{2, [&](int position) { return runs.at(position); }, [](int) { return std::string(); },
                            [] { return false; }};
        const TOutcome sweep = SweepTokens(sweep2, voice);
        EXPECT_EQ(sweep, TOutcome::Failed);
        EXPECT_EQ(shown, c.shown);
    }
}

// A stop, whether it came during a token's writes or cut its PIN entry short, ends the sweep
// after that token; the tokens not reached are named as not run, also when quiet.
TEST(SweepTokens, AStopEndsTheSweepAndNamesTheTokensNotRun)
{
    struct Case {
        const char* title;
        TOutcome stoppedRun;  // how the run of token b ended
        bool requested;       // a stop request noted during it
        std::string bLine;
    };
    const Case cases[] = {
        {"stopped in the writes", TOutcome::Stopped, true, "Токен «b» — роботу зупинено (записано сертифікатів: 1)"},
        {"PIN entry cut short", TOutcome::Failed, true, "Токен «b» — роботу зупинено (записано сертифікатів: 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<int> ran;
        std::vector<std::pair<std::string, TMsgDlgType>> shown;
        bool requested = false;
        const TSweep sweep{4,
                           [&](int position) {
                               ran.push_back(position);
                               const std::string name = std::string("Токен «") + char('a' + position) + "»";
                               if (position != 1)
                                   return TSweptToken{name, TOutcome::Written, 1};
                               requested = c.requested;
                               return TSweptToken{name, c.stoppedRun, 1};
                           },
                           [](int position) { return std::string("Токен «") + char('a' + position) + "»"; },
                           [&] { return requested; }};
        const TSweepVoice voice{true, true, false,
                                [&](const std::string& text, TMsgDlgType type) { shown.emplace_back(text, type); }};
        EXPECT_EQ(SweepTokens(sweep, voice), TOutcome::Stopped);
        EXPECT_EQ(ran, (std::vector<int>{0, 1}));
        const std::vector<std::pair<std::string, TMsgDlgType>> expected = {
            {c.bLine, mtError},
            {"Токен «c» — не виконано: роботу зупинено", mtError},
            {"Токен «d» — не виконано: роботу зупинено", mtError},
        };
        EXPECT_EQ(shown, expected);
    }
}

// In the window the button runs every token; the PIN is asked for the token that refused /p,
// by its name, and one box sums the run up.
TEST(EveryTokenWindow, TheButtonRunsEveryTokenAndSumsUpInOneBox)
{
    TTwoTokens tokens;
    TScriptedView view;
    view.passwordDlg.answers = {std::string(TTwoTokens::OtherPin)};
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", tokens.Folder(), "/t", "*", "/p", "1234"});
    ASSERT_EQ(StartForm(form, view), EXIT_WRITTEN);
    ASSERT_EQ(view.tokens.size(), 2u);
    view.selected = 1;

    form.BtUpdateClick();

    EXPECT_TRUE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherHoldsNewCertificate());
    EXPECT_EQ(view.passwordDlg.prompts, std::vector<std::string>{PinPromptText({TTwoTokens::OtherLabel, ""})});
    // The tokens come by label, whatever their slots.
    std::vector<std::string> labels;
    for (const auto& [text, slot] : view.tokens)
        labels.push_back(text.substr(0, text.find(" (")));
    std::sort(labels.begin(), labels.end());
    std::string summary = "Підсумок за токенами:";
    for (const std::string& label : labels)
        summary += "\r\n" + TTwoTokens::NameOf(label) + " — записано сертифікатів: 1";
    ASSERT_FALSE(view.boxes.empty());
    EXPECT_EQ(view.boxes.back().text, summary);
    EXPECT_EQ(view.selected, 1);  // the window's choice is put back
    EXPECT_FALSE(view.closed);
}

// A window that offers every token as an entry of its own: the entry is chosen at the start and
// runs every token; a token the person picks instead is run alone; a PIN entry cancelled for
// one token reads as cancelled in the summary, and the run goes on to the next.
TEST(EveryTokenWindow, TheEntryForEveryTokenRunsThemAllAndAPickedTokenAlone)
{
    TTwoTokens tokens;
    TScriptedView view;
    view.offersEveryToken = true;
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", tokens.Folder(), "/t", "*"});
    ASSERT_EQ(StartForm(form, view), EXIT_WRITTEN);
    ASSERT_EQ(view.tokens.size(), 2u);
    EXPECT_EQ(view.everyTokenEntry, "усі токени (2)");
    EXPECT_EQ(view.selected, -1);

    // The tokens go by label: "tokencert" first, whose PIN entry is cancelled.
    view.passwordDlg.answers = {std::nullopt, std::string(TTwoTokens::OtherPin)};
    form.BtUpdateClick();

    EXPECT_FALSE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherHoldsNewCertificate());
    ASSERT_FALSE(view.boxes.empty());
    EXPECT_EQ(view.boxes.back().text,
              "Підсумок за токенами:\r\n" + TTwoTokens::NameOf("tokencert") + " — скасовано\r\n" +
                  TTwoTokens::NameOf(TTwoTokens::OtherLabel) + " — записано сертифікатів: 1");
    EXPECT_EQ(view.selected, -1);  // the entry is chosen again

    const auto mine = std::find_if(view.tokens.begin(), view.tokens.end(),
                                   [](const auto& token) { return token.first.starts_with("tokencert"); });
    view.selected = static_cast<int>(mine - view.tokens.begin());
    view.boxes.clear();
    view.passwordDlg.answers = {std::string(TTestToken::Pin)};
    view.passwordDlg.prompts.clear();
    form.BtUpdateClick();

    EXPECT_TRUE(tokens.HoldsNewCertificate());
    EXPECT_EQ(view.passwordDlg.prompts.size(), 1u);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_TRUE(view.boxes[0].text.starts_with("Сертифікат успішно записаний")) << view.boxes[0].text;
}
}  // namespace
