// SPDX-License-Identifier: Apache-2.0
#include "app/FmMain.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <tuple>
#include <utility>

#include "app/CommandLine.h"
#include "app/FileErrorText.h"
#include "app/LoginTexts.h"
#include "app/PinList.h"
#include "app/PinSource.h"
#include "app/RunLog.h"
#include "app/RunText.h"
#include "app/TokenChoice.h"
#include "app/TokenSweep.h"
#include "app/ViewRunPort.h"
#include "common/Errors.h"
#include "common/Pin.h"
#include "common/Wipe.h"
#include "p11/ModuleStartError.h"
#include "folder/CertFolder.h"
#include "host/Settings.h"
#include "host/SettingsPrecedence.h"
#include "host/StopRequests.h"
#include "record/ThisMachine.h"

TForm1::TForm1(TView& view, std::vector<std::string> args, TClock clock)
    : FView(view), FArgs(std::move(args)), FClock(std::move(clock))
{
}

TForm1::~TForm1()
{
    WipeCommandLinePin();
}

void TForm1::WipeCommandLinePin()
{
    for (std::size_t i : SwitchValuePositions(FArgs, "-p"))
        SecureWipe(FArgs[i]);
}

void TForm1::SetUnattended()
{
    FConsoleMode = true;
}

bool TForm1::Unattended() const
{
    return FConsoleMode || HasSwitch("-a");
}

bool TForm1::Terminated() const
{
    return FOutcome == TOutcome::HelpShown;
}

int TForm1::ExitStatus() const
{
    // A window's runs leave the status alone: the user closing it ends the program well.
    // Waiting for tokens ends as a run over every token does.
    if (FWaiting)
        return StatusOf(WaitOutcome());
    const bool windowRun = FOutcome == TOutcome::NoRun || FOutcome == TOutcome::Failed ||
        FOutcome == TOutcome::NothingNew || FOutcome == TOutcome::NoMatch;
    return windowRun && !Unattended() ? EXIT_WRITTEN : StatusOf(FOutcome);
}

bool TForm1::HasSwitch(const char* name) const
{
    return ::HasSwitch(FArgs, name);
}

std::string TForm1::GetSwitchValue(const char* name) const
{
    return ::GetSwitchValue(FArgs, name);
}

int TForm1::MessageDlgE(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int /*helpCtx*/)
{
    if (dlgType == mtError && FRunLog)
        FRunLog->Error({{}, std::nullopt, {}, msg});
    return ShowBox(msg, dlgType, buttons);
}

int TForm1::ShowBox(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons)
{
    return FView.ShowMessageBox(msg, Caption, MessageBoxFlags(dlgType, buttons), std::string());
}

void TForm1::FormCreate()
{
    Dispatch([&] {
        WarnUnknownParameters();
        WarnRepeatedSwitches();
        if (HelpAsked(FArgs)) {
            MessageDlgE(HelpText, mtInformation, mbOK, 0);
            FOutcome = TOutcome::HelpShown;
        } else if (VersionAsked(FArgs)) {
            MessageDlgE(VersionText, mtInformation, mbOK, 0);
            FOutcome = TOutcome::HelpShown;
        }
    });
}

// The last one counts. A window with /q shows no box for it: that would stop an unattended
// run until someone clicks.
void TForm1::WarnRepeatedSwitches()
{
    if (!FConsoleMode && HasSwitch("-q"))
        return;
    for (const std::string& name : RepeatedSwitches(FArgs))
        MessageDlgE(RepeatedSwitchText(name), mtWarning, mbOK, 0);
}

// Console mode only: a window has nowhere to say it, and the run goes on as before.
void TForm1::WarnUnknownParameters()
{
    if (!FConsoleMode)
        return;
    for (const std::string& param : UnknownParameters(FArgs))
        MessageDlgE(UnknownParameterText(param), mtWarning, mbOK, 0);
}

void TForm1::FormShow()
{
    Dispatch([&] {
        FView.SetFolderText("");
        ReadPinList();
        if (WaitsForTokens() && HasSwitch("-t") && !SweepsEveryToken())
            StartFails(TStartFailureKind::TokenNotChosen, WaitWithOneTokenText);
        TSettingsLayers settings;
        try {
            settings = ReadSettings();
            FModuleChoice = ChooseModule(FArgs, settings, P11KitProxyPlaces());
            FWarnDays = WarnDaysSetting(settings);
            if (const std::optional<std::string> detail = StartModule())
                StartFails(TStartFailureKind::ModuleNotLoaded, *detail);
        } catch (const EBadSetting& e) {
            StartFails(TStartFailureKind::Setting, e.what());
        } catch (const THostFileError& e) {
            StartFails(TStartFailureKind::Setting, FileErrorText(e));
        }
        const TChosenSetting log =
            ChooseSetting(GivenSwitchValue(FArgs, "-l"), settings.user.log, settings.machine.log);
        const TChosenSetting folder =
            ChooseSetting(GivenSwitchValue(FArgs, "-f"), settings.user.folder, settings.machine.folder);
        if (log.layer != TSettingLayer::None)
            FRecordPath = log.value;
        if (folder.layer != TSettingLayer::None)
            FView.SetFolderText(folder.value);
        FView.PostAutoStart();
    });
}

void TForm1::StartFails(TStartFailureKind kind, const std::string& text)
{
    if (!FStartFailure)
        FStartFailure = TStartFailure{kind, text};
}

void TForm1::WMAutoStart()
{
    Dispatch([&] {
        FView.Repaint();
        std::optional<TStartFailure> failure = std::exchange(FStartFailure, std::nullopt);
        if (!SettleModule(failure)) {
            FOutcome = TOutcome::StartupFailed;
            FView.Close();
            return;
        }
        if (failure) {
            FOutcome = TOutcome::StartupFailed;
            MessageDlgE(failure->text, mtError, mbOK, 0);
            FView.Close();
        } else if (WaitsForTokens()) {
            StartWaiting();
        } else if (Unattended()) {
            BtUpdateClick();
        }
    });
}

// Read before any token is touched: a list that cannot be taken stops the program first.
void TForm1::ReadPinList()
{
    if (!HasSwitch("-pins"))
        return;
    if (HasSwitch("-p")) {
        StartFails(TStartFailureKind::PinList, PinSwitchesTogetherText);
        return;
    }
    try {
        FPinList = std::make_unique<TPinList>(GetSwitchValue("-pins"));
    } catch (const std::exception& e) {
        StartFails(TStartFailureKind::PinList, e.what());
    }
}

void TForm1::BtFolderClick()
{
    Dispatch([&] {
        const std::string text = FView.FolderText();
        std::error_code ec;
        // The text is UTF-8; a plain string path would be read in the ANSI code page on Windows.
        const std::filesystem::path path(std::u8string(text.begin(), text.end()));
        const bool exists = !text.empty() && std::filesystem::is_directory(path, ec);
        if (auto folder = FView.PickFolder(FolderPickerTitle, exists ? text : std::string()))
            FView.SetFolderText(*folder);
    });
}

bool TForm1::OpenRunLog()
{
    try {
        FRunLog = std::make_unique<TRunLog>(FRecordPath);
    } catch (const std::exception& e) {
        MessageDlgE(ErrorText(e), mtError, mbOK, 0);
    }
    return FRunLog != nullptr;
}

// Told once, after the writes: a record that fails half-way does not stop a write. A record
// kept in the state folder instead is no failure of the run; a window with /q leaves it to the
// system log rather than wait for a click.
void TForm1::CloseRunLog(TOutcome& run)
{
    if (const std::string moved = FRunLog->Moved(); !moved.empty() && (FConsoleMode || !HasSwitch("-q")))
        MessageDlgE(moved, mtWarning, mbOK, 0);
    if (const std::string broken = FRunLog->Unreported(); !broken.empty()) {
        MessageDlgE(broken, mtError, mbOK, 0);
        run = TOutcome::Failed;
    }
    FRunLog.reset();
}

void TForm1::BtUpdateClick()
{
    if (FWaiting) {
        // The chosen token once more, as one of the wait's.
        if (const int position = FView.SelectedToken(); position >= 0)
            RunWaitedToken(position);
        return;
    }
    TOutcome run = TOutcome::Failed;
    if (OpenRunLog()) {
        // A window where another token was chosen in place of every token runs that one.
        if (SweepsEveryToken() && FView.EveryTokenChosen())
            run = SweepEveryToken();
        else
            Dispatch([&] { run = UpdateCertificates(); });
        CloseRunLog(run);
    }
    // A failed start-up or a stop stays how the program ends.
    if (FOutcome != TOutcome::StartupFailed && FOutcome != TOutcome::Stopped)
        FOutcome = run;
    if (Unattended())
        FView.Close();
}

bool TForm1::SweepsEveryToken() const
{
    return HasSwitch("-t") && NamesEveryToken(GetSwitchValue("-t"));
}

// Each token in turn, as if it alone had been chosen; the window's choice is put back after.
TOutcome TForm1::SweepEveryToken()
{
    const int chosen = FView.SelectedToken();
    FSweeping = true;
    FSkippedFilesTold = false;
    // By label, as people find their tokens in a list, not in the module's slot order.
    std::vector<int> order(FTokenEntries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const TTokenEntry &first = FTokenEntries.at(static_cast<std::size_t>(a)),
                          &second = FTokenEntries.at(static_cast<std::size_t>(b));
        return std::tie(first.label, first.serial) < std::tie(second.label, second.serial);
    });
    // Ctrl-C or a closed console ends the sweep after the token at hand, never at the next
    // token's prompt.
    const TStopRequests stopRequests;
    const auto nameOf = [&](int turn) {
        const TTokenEntry& entry = FTokenEntries.at(static_cast<std::size_t>(order.at(static_cast<std::size_t>(turn))));
        return TokenNameText({entry.label, entry.serial});
    };
    const auto runToken = [&](int turn) { return RunListedToken(order.at(static_cast<std::size_t>(turn))); };
    const auto show = [&](const std::string& text, TMsgDlgType type) { MessageDlgE(text, type, mbOK, 0); };
    const TOutcome swept = SweepTokens({static_cast<int>(order.size()), runToken, nameOf, StopRequested},
                                       {FConsoleMode, HasSwitch("-q"), HasSwitch("-n"), show});
    FSweeping = false;
    if (Unattended())
        FCommandLinePin.Clear();
    FView.SelectToken(chosen);
    return swept;
}

TSweptToken TForm1::RunListedToken(int position)
{
    const TTokenEntry& entry = FTokenEntries.at(static_cast<std::size_t>(position));
    TSweptToken swept{TokenNameText({entry.label, entry.serial}), TOutcome::Failed, 0};
    FView.SelectToken(position);
    TTokenRunResult run;
    Dispatch([&] {
        try {
            run = UpdateToken(FView.TokenSlot(position));
        } catch (const EPinEntryCancelled&) {
            swept.cancelled = true;
            throw;
        }
    });
    swept.outcome = run.outcome;
    swept.certificates = run.outcome == TOutcome::Written ? RenewalCount(run.plan) : WrittenCount(run.plan);
    return swept;
}

void TForm1::BtModuleClick()
{
    Dispatch([&] {
        if (!StartPickedModule())
            return;
        std::optional<TStartFailure> failure = std::exchange(FStartFailure, std::nullopt);
        if (SettleModule(failure) && failure)
            MessageDlgE(failure->text, mtError, mbOK, 0);
        FView.OfferModulePicker(FTokenEntries.empty());
    });
}

bool TForm1::OffersModulePicker(const TStartFailure& failure) const
{
    return failure.kind == TStartFailureKind::ModuleNotLoaded ||
        (failure.kind == TStartFailureKind::NoToken && FView.CanPickFile() && !Unattended());
}

bool TForm1::SettleModule(std::optional<TStartFailure>& failure)
{
    while (failure && OffersModulePicker(*failure)) {
        if (!ModuleFromUser(*failure))
            return false;
        // The picked module can fail the start in turn.
        failure = std::exchange(FStartFailure, std::nullopt);
    }
    return true;
}

bool TForm1::ModuleFromUser(const TStartFailure& failure)
{
    const bool canPick = FView.CanPickFile();
    const bool notLoaded = failure.kind == TStartFailureKind::ModuleNotLoaded;
    const std::string text = notLoaded ? ModuleLoadFailedText(FModuleChoice, failure.text, canPick) : failure.text;
    const auto giveUp = [&] {
        if (notLoaded)
            RecordModuleFailure(text);
        return false;
    };
    if (!canPick) {
        MessageDlgE(text, mtError, mbOK, 0);
        return giveUp();
    }
    do {
        if (FView.ShowMessageBoxWithButton(text, Caption, MessageBoxFlags(mtError, mbOK), ModulePickerButton) !=
            IdExtra)
            return giveUp();
    } while (!StartPickedModule());
    return true;
}

bool TForm1::StartPickedModule()
{
    const std::optional<std::string> file = FView.PickModuleFile(ModulePickerTitle);
    if (!file)
        return false;
    FModuleChoice = PickedModule(*file);
    FModules.reset();
    FTokenWatches.clear();
    FTokenEntries.clear();
    FView.ClearTokens();
    FView.OfferModulePicker(false);
    if (const std::optional<std::string> notLoaded = StartModule()) {
        StartFails(TStartFailureKind::ModuleNotLoaded, *notLoaded);
        return true;
    }
    try {
        RememberModule(*file);
    } catch (const std::exception& e) {
        MessageDlgE(ErrorText(e), mtWarning, mbOK, 0);
    }
    return true;
}

// No module loaded, so no token run comes: the record still gets one, ended by the message the
// user read, for whoever looks for an unattended run's failure there.
void TForm1::RecordModuleFailure(const std::string& text)
{
    try {
        TRunLog log(FRecordPath);
        log.Start({FModuleChoice.module, FModuleChoice.origin, {}, {}, {}, FView.FolderText(), HasSwitch("-n")});
        log.Error({{}, std::nullopt, {}, text});
        log.End({{}, {}, 0, 0, StatusOf(TOutcome::StartupFailed), {}, UserName()});
    } catch (const std::exception&) {
        // The box has named the failure already; a record that cannot be written adds nothing.
    }
}

std::optional<std::string> TForm1::StartModule()
{
    try {
        LoadTokenList();
    } catch (const TModuleStartError& e) {
        if (e.Cause() != TModuleStartCause::InitializeRefused)
            return e.what();
        StartFails(TStartFailureKind::ModuleRefused, ModuleStartRefusedText(e.Rv()));
    } catch (const std::exception& e) {
        if (!FModules)
            return e.what();
        // A module that loaded but cannot list its slots lists no token.
        NoTokenListed();
    }
    return std::nullopt;
}

void TForm1::LoadTokenList()
{
    FTokenEntries = ::LoadTokenList(FModules, FModuleChoice.module);
    for (const TTokenEntry& entry : FTokenEntries)
        FView.AddToken(entry.text, TokenKey(entry));
    if (FTokenEntries.empty()) {
        NoTokenListed();
        return;
    }
    if (HasSwitch("-t") && !SweepsEveryToken() && !WaitsForTokens()) {
        const TTokenPick pick = PickToken(FTokenEntries, GetSwitchValue("-t"));
        if (pick.position >= 0)
            FView.SelectToken(pick.position);
        else
            StartFails(TStartFailureKind::TokenNotChosen, pick.error);
    }
    if (FView.SelectedToken() < 0)
        FView.SelectToken(0);
    if (SweepsEveryToken())
        FView.AddEveryTokenEntry(EveryTokenText(FTokenEntries.size()));
    if (!HasSwitch("-t") && !HasSwitch("-a") && !WaitsForTokens() && FTokenEntries.size() > 1) {
        const int chosen = FView.ChooseToken(TokenQuestion(FTokenEntries.size()));
        if (chosen >= 0)
            FView.SelectToken(chosen);
        else
            StartFails(TStartFailureKind::TokenNotChosen, TokenChoiceCancelledText);
    }
}

// A window, or a wait for tokens, shows that none is there and waits for one; a console run or
// /a has none to wait for.
void TForm1::NoTokenListed()
{
    if (WaitsForTokens() || !Unattended()) {
        FView.ShowNoTokens(NoTokensMessage());
        FView.OfferModulePicker(FView.CanPickFile());
    } else {
        StartFails(TStartFailureKind::NoToken, NoTokensMessage());
    }
}

std::string TForm1::NoTokensMessage() const
{
    std::vector<std::string> reached;
    if (FModules)
        for (const TStartedModule& module : *FModules)
            reached.push_back(module.name + " (" + module.file + ")");
    return NoTokenListedText(FModuleChoice, IsP11KitProxy(FModuleChoice.module), reached,
                             FView.CanPickFile() && !Unattended());
}

TOutcome TForm1::UpdateCertificates()
{
    const int position = FView.SelectedToken();
    if (position < 0 || !FModules)
        return TOutcome::Failed;
    return UpdateToken(FView.TokenSlot(position)).outcome;
}

TTokenRunResult TForm1::UpdateToken(int key)
{
    const TTokenEntry* entry = ListedEntry(key);
    const int moduleIndex = entry ? entry->moduleIndex : TokenKeyModule(key);
    const std::string folder = FView.FolderText();
    const std::unique_ptr<TPinSource> pins = PinSource(entry);
    TViewRunPort port(FView, Caption);
    TTokenRun run(*FModules->at(static_cast<std::size_t>(moduleIndex)).library,
                  {entry ? entry->slotIndex : TokenKeySlot(key), entry ? std::optional(*entry) : std::nullopt},
                  ScanCertFolder(folder), RunOptions(folder, moduleIndex), *pins, FClock, *FRunLog, port);
    TTokenRunResult result = run.Run();
    // The folder's other files are the same for every token of a sweep.
    if (result.planShown)
        FSkippedFilesTold = FSweeping;
    return result;
}

TTokenRunOptions TForm1::RunOptions(const std::string& folder, int moduleIndex) const
{
    TTokenRunOptions options;
    options.module = FModuleChoice;
    // Through p11-kit the run goes to one of the modules it reached: the record names that one.
    if (IsP11KitProxy(FModuleChoice.module)) {
        const TStartedModule& module = FModules->at(static_cast<std::size_t>(moduleIndex));
        options.module = {module.file, FModuleChoice.origin + ", модуль " + module.name};
    }
    options.folder = folder;
    options.planOnly = HasSwitch("-n");
    // A window waiting for tokens tells each run in its line instead of a box to click.
    options.quiet = HasSwitch("-q") || (FWaiting && !FConsoleMode);
    options.runAtOnce = HasSwitch("-a");
    options.unattended = Unattended();
    options.console = FConsoleMode;
    options.warnDays = FWarnDays;
    options.tellSkippedFiles = !FSkippedFilesTold;
    return options;
}

std::unique_ptr<TPinSource> TForm1::PinSource(const TTokenEntry* entry)
{
    if (entry && UntypedPinBarred(*entry))
        return std::make_unique<TNoGivenPin>();
    if (FPinList)
        return std::make_unique<TPinListLine>(*FPinList, FTokenEntries,
                                              entry ? static_cast<int>(entry - FTokenEntries.data()) : -1);
    // /p leaves FArgs as the first run starts. The window keeps it for the next press of the
    // button and a sweep for the tokens still to come; a run that logs in once keeps it no
    // longer than its login.
    const bool onceOnly = Unattended() && !FSweeping;
    TPin& pin = onceOnly ? FOnceOnlyPin : FCommandLinePin;
    pin.Append(SwitchValueIn(FArgs, "-p"));
    WipeCommandLinePin();
    return std::make_unique<TCommandLinePin>(pin, onceOnly, FSweeping);
}

const TTokenEntry* TForm1::ListedEntry(int key) const
{
    const auto entry = std::find_if(FTokenEntries.begin(), FTokenEntries.end(),
                                    [&](const TTokenEntry& e) { return TokenKey(e) == key; });
    return entry != FTokenEntries.end() ? &*entry : nullptr;
}
