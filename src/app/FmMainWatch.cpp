// SPDX-License-Identifier: Apache-2.0
// The main window's part that follows the tokens plugged in and pulled out, and the wait for
// tokens (/w) that runs each one as it comes.
#include <algorithm>
#include <chrono>
#include <iterator>

#include "app/FmMain.h"
#include "app/RunLog.h"
#include "app/RunText.h"
#include "host/StopRequests.h"

namespace {
// How often a console waiting for tokens looks for them, as a window's idle tick does.
constexpr std::chrono::milliseconds ConsoleTick(500);

bool Holds(const std::vector<TPresentToken>& tokens, const TPresentToken& token)
{
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

TPresentToken PresentToken(const TTokenEntry& entry)
{
    return PresentTokens({entry}).front();
}
}  // namespace

void TForm1::SetTokenPollInterval(std::chrono::milliseconds interval)
{
    FTokenPollInterval = interval;
}

bool TForm1::WaitsForTokens() const
{
    return HasSwitch("-w");
}

void TForm1::IdleTick()
{
    Dispatch([&] {
        if (!FModules || FOutcome == TOutcome::StartupFailed)
            return;
        // One watch for each module, over the tokens listed through it.
        if (FTokenWatches.empty())
            for (std::size_t m = 0; m < FModules->size(); ++m) {
                std::vector<TTokenEntry> listed;
                std::copy_if(FTokenEntries.begin(), FTokenEntries.end(), std::back_inserter(listed),
                             [&](const TTokenEntry& entry) { return entry.moduleIndex == static_cast<int>(m); });
                FTokenWatches.push_back(std::make_unique<TTokenWatch>(*(*FModules)[m].library, PresentTokens(listed),
                                                                      FTokenPollInterval));
            }
        const auto now = std::chrono::steady_clock::now();
        if (std::any_of(FTokenWatches.begin(), FTokenWatches.end(), [&](const auto& watch) { return watch->Changed(now); }))
            RefreshTokenList();
        if (FWaiting)
            RunArrivedTokens();
    });
}

void TForm1::RefreshTokenList()
{
    const int selected = FView.SelectedToken();
    const std::optional<TTokenEntry> chosen = selected >= 0 && static_cast<std::size_t>(selected) < FTokenEntries.size()
        ? std::optional(FTokenEntries[static_cast<std::size_t>(selected)])
        : std::nullopt;
    try {
        FTokenEntries = ::LoadTokenList(FModules, FModuleChoice.module);
    } catch (const std::exception&) {
        // A module that cannot list its slots for now lists no token.
        FTokenEntries.clear();
    }
    FView.ClearTokens();
    for (const TTokenEntry& entry : FTokenEntries)
        FView.AddToken(entry.text, TokenKey(entry));
    if (FTokenEntries.empty()) {
        FView.ShowNoTokens(NoTokensMessage());
        return;
    }
    // By its serial number: the slot may have changed with the reader; a token without one
    // by its label in the same slot.
    const auto same = [&](const TTokenEntry& entry) {
        if (!chosen)
            return false;
        return chosen->serial.empty() ? entry.slotId == chosen->slotId && entry.label == chosen->label
                                      : entry.serial == chosen->serial;
    };
    const auto kept = std::find_if(FTokenEntries.begin(), FTokenEntries.end(), same);
    // The entry for every token comes back chosen, unless a token still listed was.
    if (SweepsEveryToken()) {
        FView.AddEveryTokenEntry(EveryTokenText(FTokenEntries.size()));
        if (kept != FTokenEntries.end())
            FView.SelectToken(static_cast<int>(kept - FTokenEntries.begin()));
        return;
    }
    FView.SelectToken(kept != FTokenEntries.end() ? static_cast<int>(kept - FTokenEntries.begin()) : 0);
}

void TForm1::StartWaiting()
{
    if (!OpenRunLog()) {
        FOutcome = TOutcome::Failed;
        FView.Close();
        return;
    }
    FWaiting = true;
    // /p serves every token that comes, as in a run over every token.
    FSweeping = true;
    if (!FConsoleMode) {
        RunArrivedTokens();
        return;
    }
    WaitInConsole();
    TOutcome outcome = WaitOutcome();
    CloseRunLog(outcome);
    FWaiting = false;
    FSweeping = false;
    FCommandLinePin.Clear();
    FOutcome = outcome;
    std::vector<std::string> lines;
    for (const TSweptToken& run : FWaitRuns)
        lines.push_back(SweepLineText(run, HasSwitch("-n")));
    if (!HasSwitch("-q") && !lines.empty())
        MessageDlgE(SweepSummaryText(lines), mtInformation, mbOK, 0);
    FView.Close();
}

// Ctrl+C, or the console closed, ends the wait; during a token's run, after that token.
void TForm1::WaitInConsole()
{
    const TStopRequests stopRequests;
    if (!HasSwitch("-q"))
        MessageDlgE(WaitingForTokensText, mtInformation, mbOK, 0);
    RunArrivedTokens();
    while (!StopRequested() && !StopRequestedWithin(ConsoleTick))
        IdleTick();
}

// A token pulled out and plugged in again is run again; one that stayed is run once.
void TForm1::RunArrivedTokens()
{
    std::vector<TPresentToken> present;
    for (const TTokenEntry& entry : FTokenEntries)
        present.push_back(PresentToken(entry));
    std::erase_if(FWaitedTokens, [&](const TPresentToken& token) { return !Holds(present, token); });
    std::vector<int> arrived;
    for (std::size_t position = 0; position < present.size(); ++position)
        if (!Holds(FWaitedTokens, present[position]))
            arrived.push_back(static_cast<int>(position));
    if (arrived.empty())
        return;
    // The window's controls are off while the tokens run, as during a press of the button.
    FView.SetControlsEnabled(false);
    for (int position : arrived) {
        if (StopRequested())
            break;
        FWaitedTokens.push_back(present[static_cast<std::size_t>(position)]);
        RunWaitedToken(position);
    }
    FView.SetControlsEnabled(true);
}

void TForm1::RunWaitedToken(int position)
{
    const TPresentToken token = PresentToken(FTokenEntries.at(static_cast<std::size_t>(position)));
    TSweptToken run = RunListedToken(position);
    // Its PIN entry was cut short by the stop.
    if (StopRequested() && run.outcome == TOutcome::Failed)
        run.outcome = TOutcome::Stopped;
    // A stop that the writes held back ends the wait too.
    if (run.outcome == TOutcome::Stopped)
        RequestStop();
    const bool failed = run.outcome == TOutcome::Failed || run.outcome == TOutcome::Stopped;
    if (failed && (FPinList || HasSwitch("-p")) && !Holds(FPinBarred, token))
        FPinBarred.push_back(token);
    const std::string line = SweepLineText(run, HasSwitch("-n"));
    FWaitRuns.push_back(std::move(run));
    if (!FConsoleMode)
        FView.AddRunLine(line);
    else if (failed || !HasSwitch("-q"))
        MessageDlgE(line, failed ? mtError : mtInformation, mbOK, 0);
}

bool TForm1::UntypedPinBarred(const TTokenEntry& entry) const
{
    return FWaiting && Holds(FPinBarred, PresentToken(entry));
}

TOutcome TForm1::WaitOutcome() const
{
    std::vector<TSweptToken> runs = FWaitRuns;
    for (TSweptToken& run : runs)
        if (run.outcome == TOutcome::Stopped)
            run.outcome = TOutcome::Failed;
    return SweepOutcome(runs);
}
