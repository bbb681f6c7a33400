// SPDX-License-Identifier: Apache-2.0
#include "app/FmMain.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "app/CommandLine.h"
#include "host/DeferredStop.h"
#include "app/ExpiryWarnings.h"
#include "app/FileErrorText.h"
#include "app/Login.h"
#include "app/LoginTexts.h"
#include "app/LostCertificates.h"
#include "app/PinList.h"
#include "app/KeptNames.h"
#include "app/RunLog.h"
#include "app/RunText.h"
#include "host/Settings.h"
#include "host/StateFiles.h"
#include "host/StopRequests.h"
#include "record/SystemLog.h"
#include "app/TokenChoice.h"
#include "app/TokenSweep.h"
#include "record/ThisMachine.h"
#include "folder/CertFolder.h"
#include "common/Errors.h"
#include "common/Pin.h"
#include "common/Wipe.h"

namespace {
// The login asks through the PIN dialog, reports through the main window's message box and
// tells the record how it went.
class TFormLoginPort : public TLoginPort {
public:
    TFormLoginPort(TPasswordDlg& dlg, TView& view, TRunLog& log) : dlg(dlg), view(view), log(log) {}

    // A sweep asked to stop asks no further PIN.
    bool AskPin(int maxLen, TPin& pin) override { return !StopRequested() && dlg.Execute(maxLen, pin); }

    // A warning before the PIN is typed: the login goes on.
    void ShowError(const std::string& text) override
    {
        log.Warning({text, {}});
        Show(text, mtError);
    }
    void ShowNotice(const std::string& text) override { Show(text, mtInformation); }
    void PinRefused(const std::string& text) override
    {
        log.PinRefused({"login", CKR_PIN_INCORRECT, RVToString(CKR_PIN_INCORRECT), text});
        Show(text, mtError);
    }
    void PinEntryCancelled() override { log.PinCancelled(PinEntryCancelledText); }
    void LoginStopped(const std::string& text, std::optional<CK_RV> rv) override
    {
        log.Error({"login", rv, rv ? RVToString(*rv) : std::string(), text});
        Show(text, mtError);
    }

private:
    void Show(const std::string& text, TMsgDlgType type)
    {
        view.ShowMessageBox(text, TForm1::Caption, MessageBoxFlags(type, mbOK), std::string());
    }

    TPasswordDlg& dlg;
    TView& view;
    TRunLog& log;
};

// Puts the default cursor back however the write loop is left.
class TBusyCursor {
public:
    explicit TBusyCursor(TView& view) : view(view) { view.SetScreenCursor(crHourGlass); }
    ~TBusyCursor() { view.SetScreenCursor(crDefault); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TView& view;
};

// The status a run ends the program with when its outcome counts.
int StatusOf(TOutcome outcome)
{
    switch (outcome) {
    case TOutcome::HelpShown:
    case TOutcome::Written: return EXIT_WRITTEN;
    case TOutcome::StartupFailed:
    case TOutcome::Stopped:
    case TOutcome::NoRun:
    case TOutcome::Failed: return EXIT_FAILED;
    case TOutcome::NothingNew: return EXIT_NOTHING_NEW;
    case TOutcome::NoMatch: return EXIT_NO_MATCH;
    }
    return EXIT_FAILED;
}
}

// Points the form at the token, session and inventory a run works on, for the run's life.
class TForm1::TTokenAtHand {
public:
    TTokenAtHand(TForm1& form, TOpenedToken& open, int slotIndex) : form(form)
    {
        form.slotAtHand = slotIndex;
        form.token = &open.Token();
        form.session = &open.Session();
        form.objects = &open.Objects();
    }
    ~TTokenAtHand()
    {
        form.token = nullptr;
        form.session = nullptr;
        form.objects = nullptr;
        form.slotAtHand = -1;
    }
    TTokenAtHand(const TTokenAtHand&) = delete;
    TTokenAtHand& operator=(const TTokenAtHand&) = delete;

private:
    TForm1& form;
};

TForm1::TForm1(TView& view, std::vector<std::string> args, TClock clock)
    : view(view), args(std::move(args)), clock(std::move(clock))
{
}

TForm1::~TForm1()
{
    WipeCommandLinePin();
}

void TForm1::WipeCommandLinePin()
{
    for (std::size_t i : SwitchValuePositions(args, "-p"))
        SecureWipe(args[i]);
}

void TForm1::SetUnattended()
{
    unattended = true;
}

bool TForm1::Unattended() const
{
    return unattended || HasSwitch("-a");
}

bool TForm1::Terminated() const
{
    return outcome == TOutcome::HelpShown;
}

int TForm1::ExitStatus() const
{
    // A window's runs leave the status alone: the user closing it ends the program well.
    const bool windowRun = outcome == TOutcome::NoRun || outcome == TOutcome::Failed ||
                           outcome == TOutcome::NothingNew || outcome == TOutcome::NoMatch;
    return windowRun && !Unattended() ? EXIT_WRITTEN : StatusOf(outcome);
}

bool TForm1::HasSwitch(const char* name) const
{
    return ::HasSwitch(args, name);
}

std::string TForm1::GetSwitchValue(const char* name) const
{
    return ::GetSwitchValue(args, name);
}

int TForm1::MessageDlgE(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int /*helpCtx*/)
{
    if (dlgType == mtError && runLog)
        runLog->Error({{}, std::nullopt, {}, msg});
    return ShowBox(msg, dlgType, buttons);
}

int TForm1::ShowBox(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons)
{
    return view.ShowMessageBox(msg, Caption, MessageBoxFlags(dlgType, buttons), std::string());
}

template <class Body> void TForm1::Dispatch(Body&& body)
{
    try {
        body();
    } catch (const ESilentAbort&) {
    } catch (const std::exception& e) {
        MessageDlgE(ErrorReportText(e), mtError, mbOK, 0);
    }
}

void TForm1::FormCreate()
{
    Dispatch([&] {
        WarnUnknownParameters();
        WarnRepeatedSwitches();
        if (HelpAsked(args)) {
            MessageDlgE(HelpText, mtInformation, mbOK, 0);
            outcome = TOutcome::HelpShown;
        } else if (VersionAsked(args)) {
            MessageDlgE(VersionText, mtInformation, mbOK, 0);
            outcome = TOutcome::HelpShown;
        }
    });
}

// The last one counts. A window with /q shows no box for it: that would stop an unattended
// run until someone clicks.
void TForm1::WarnRepeatedSwitches()
{
    if (!unattended && HasSwitch("-q"))
        return;
    for (const std::string& name : RepeatedSwitches(args))
        MessageDlgE(RepeatedSwitchText(name), mtWarning, mbOK, 0);
}

// Console mode only: a window has nowhere to say it, and the run goes on as before.
void TForm1::WarnUnknownParameters()
{
    if (!unattended)
        return;
    for (const std::string& param : UnknownParameters(args))
        MessageDlgE(UnknownParameterText(param), mtWarning, mbOK, 0);
}

void TForm1::FormShow()
{
    Dispatch([&] {
        view.SetFolderText("");
        ReadPinList();
        TSettingsLayers settings;
        try {
            settings = ReadSettings();
            moduleChoice = ChooseModule(args, settings, P11KitProxyPlaces());
            warnDays = WarnDaysSetting(settings);
            try {
                LoadTokenList();
            } catch (const std::exception& e) {
                lastP11Msg = e.what();
            }
        } catch (const EBadSetting& e) {
            settingError = e.what();
        } catch (const THostFileError& e) {
            settingError = FileErrorText(e);
        }
        const std::optional<TSetting>& folder = settings.user.folder ? settings.user.folder : settings.machine.folder;
        const std::optional<TSetting>& log = settings.user.log ? settings.user.log : settings.machine.log;
        if (HasSwitch("-l"))
            recordPath = GetSwitchValue("-l");
        else if (log)
            recordPath = log->value;
        if (HasSwitch("-f"))
            view.SetFolderText(GetSwitchValue("-f"));
        else if (folder)
            view.SetFolderText(folder->value);
        view.PostAutoStart();
    });
}

void TForm1::WMAutoStart()
{
    Dispatch([&] {
        view.Repaint();
        if (!settingError.empty() || !pinListError.empty() || (!lib && !ModuleFromUser())) {
            outcome = TOutcome::StartupFailed;
            for (const std::string& error : {settingError, pinListError})
                if (!error.empty())
                    MessageDlgE(error, mtError, mbOK, 0);
            view.Close();
            return;
        }
        if (view.SelectedToken() < 0) {
            outcome = TOutcome::StartupFailed;
            if (const CK_RV rv = ModuleStartRefusal(*lib))
                MessageDlgE(ModuleStartRefusedText(rv), mtError, mbOK, 0);
            else
                MessageDlgE(NoTokensText, mtError, mbOK, 0);
            view.Close();
        } else if (!tokenChoiceError.empty()) {
            outcome = TOutcome::StartupFailed;
            MessageDlgE(tokenChoiceError, mtError, mbOK, 0);
            view.Close();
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
        pinListError = PinSwitchesTogetherText;
        return;
    }
    try {
        pinList = std::make_unique<TPinList>(GetSwitchValue("-pins"));
    } catch (const std::exception& e) {
        pinListError = e.what();
    }
}

void TForm1::BtFolderClick()
{
    Dispatch([&] {
        const std::string text = view.FolderText();
        std::error_code ec;
        // The text is UTF-8; a plain string path would be read in the ANSI code page on Windows.
        const std::filesystem::path path(std::u8string(text.begin(), text.end()));
        const bool exists = !text.empty() && std::filesystem::is_directory(path, ec);
        if (auto folder = view.PickFolder(FolderPickerTitle, exists ? text : std::string()))
            view.SetFolderText(*folder);
    });
}

void TForm1::BtUpdateClick()
{
    TOutcome run = TOutcome::Failed;
    try {
        runLog = std::make_unique<TRunLog>(recordPath);
    } catch (const std::exception& e) {
        MessageDlgE(ErrorText(e), mtError, mbOK, 0);
    }
    if (runLog) {
        if (SweepsEveryToken())
            run = SweepEveryToken();
        else
            Dispatch([&] { run = UpdateCertificates(); });
        // Told once, after the writes: a record that fails half-way does not stop a write. A
        // record kept in the state folder instead is no failure of the run; a window with /q
        // leaves it to the system log rather than wait for a click.
        if (const std::string moved = runLog->Moved(); !moved.empty() && (unattended || !HasSwitch("-q")))
            MessageDlgE(moved, mtWarning, mbOK, 0);
        if (const std::string broken = runLog->Unreported(); !broken.empty()) {
            MessageDlgE(broken, mtError, mbOK, 0);
            run = TOutcome::Failed;
        }
        runLog.reset();
    }
    // A failed start-up or a stop stays how the program ends.
    if (outcome != TOutcome::StartupFailed && outcome != TOutcome::Stopped)
        outcome = run;
    if (Unattended())
        view.Close();
}

bool TForm1::SweepsEveryToken() const
{
    return HasSwitch("-t") && NamesEveryToken(GetSwitchValue("-t"));
}

// Each token in turn, as if it alone had been chosen; the window's choice is put back after.
TOutcome TForm1::SweepEveryToken()
{
    const int chosen = view.SelectedToken();
    sweeping = true;
    skippedFilesTold = false;
    // By label, as people find their tokens in a list, not in the module's slot order.
    std::vector<int> order(tokenEntries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const TTokenEntry &first = tokenEntries.at(static_cast<std::size_t>(a)),
                          &second = tokenEntries.at(static_cast<std::size_t>(b));
        return std::tie(first.label, first.serial) < std::tie(second.label, second.serial);
    });
    // Ctrl-C or a closed console ends the sweep after the token at hand, never at the next
    // token's prompt.
    const TStopRequests stopRequests;
    const auto nameOf = [&](int turn) {
        const TTokenEntry& entry = tokenEntries.at(static_cast<std::size_t>(order.at(static_cast<std::size_t>(turn))));
        return TokenNameText({entry.label, entry.serial});
    };
    const auto runToken = [&](int turn) {
        const int position = order.at(static_cast<std::size_t>(turn));
        view.SelectToken(position);
        TTokenRun run;
        Dispatch([&] { run = UpdateToken(view.TokenSlot(position)); });
        const std::size_t certificates = run.outcome == TOutcome::Written ? RenewalCount(run.plan) : WrittenCount(run.plan);
        return TSweptToken{nameOf(turn), run.outcome, certificates};
    };
    const auto show = [&](const std::string& text, TMsgDlgType type) { MessageDlgE(text, type, mbOK, 0); };
    const TOutcome swept = SweepTokens({static_cast<int>(order.size()), runToken, nameOf, StopRequested},
                                       {unattended, HasSwitch("-q"), HasSwitch("-n"), show});
    sweeping = false;
    if (Unattended())
        commandLinePin.Clear();
    view.SelectToken(chosen);
    return swept;
}

// The module could not be loaded: says which and why, and in a window lets the user pick
// another until one loads (true; it is then the user's setting) or the box is closed.
bool TForm1::ModuleFromUser()
{
    const bool canPick = view.CanPickFile();
    for (;;) {
        const std::string text = ModuleLoadFailedText(moduleChoice, lastP11Msg, canPick);
        if (!canPick) {
            MessageDlgE(text, mtError, mbOK, 0);
            RecordModuleFailure(text);
            return false;
        }
        if (view.ShowMessageBoxWithButton(text, Caption, MessageBoxFlags(mtError, mbOK), ModulePickerButton) != IdExtra) {
            RecordModuleFailure(text);
            return false;
        }
        const std::optional<std::string> file = view.PickModuleFile(ModulePickerTitle);
        if (!file)
            continue;
        moduleChoice = PickedModule(*file);
        try {
            LoadTokenList();
        } catch (const std::exception& e) {
            lastP11Msg = e.what();
            continue;
        }
        try {
            RememberModule(*file);
        } catch (const std::exception& e) {
            MessageDlgE(ErrorText(e), mtWarning, mbOK, 0);
        }
        return true;
    }
}

// No module loaded, so no token run comes: the record still gets one, ended by the message the
// user read, for whoever looks for an unattended run's failure there.
void TForm1::RecordModuleFailure(const std::string& text)
{
    try {
        TRunLog log(recordPath);
        log.Start({moduleChoice.module, moduleChoice.origin, {}, {}, {}, view.FolderText(), HasSwitch("-n")});
        log.Error({{}, std::nullopt, {}, text});
        log.End({{}, {}, 0, 0, StatusOf(TOutcome::StartupFailed), {}, UserName()});
    } catch (const std::exception&) {
        // The box has named the failure already; a record that cannot be written adds nothing.
    }
}

void TForm1::LoadTokenList()
{
    tokenEntries = ::LoadTokenList(lib, moduleChoice.module);
    for (const TTokenEntry& entry : tokenEntries)
        view.AddToken(entry.text, entry.slotIndex);
    if (HasSwitch("-t") && !tokenEntries.empty() && !SweepsEveryToken()) {
        const TTokenPick pick = PickToken(tokenEntries, GetSwitchValue("-t"));
        if (pick.position >= 0)
            view.SelectToken(pick.position);
        tokenChoiceError = pick.error;
    }
    if (view.SelectedToken() < 0 && view.TokenCount() > 0)
        view.SelectToken(0);
    if (!HasSwitch("-t") && !HasSwitch("-a") && tokenEntries.size() > 1) {
        const int chosen = view.ChooseToken(TokenQuestion(tokenEntries.size()));
        if (chosen >= 0)
            view.SelectToken(chosen);
        else
            tokenChoiceError = TokenChoiceCancelledText;
    }
}

TFolderScan TForm1::LoadCertificates()
{
    const std::string folder = view.FolderText();
    TFolderScan scan = ScanCertFolder(folder);
    if (scan.state != TFolderState::Listed)
        throw std::runtime_error(FolderErrorText(scan.state, folder));
    return scan;
}

void TForm1::EnsureLogin()
{
    // A sweep that was asked to stop asks no further PIN.
    if (StopRequested())
        throw ESilentAbort();
    TPasswordDlg& dlg = view.PasswordDlg();
    const TTokenName name = ReadTokenName(*token);
    dlg.SetPrompt(PinPromptText(name));
    TFormLoginPort port(dlg, view, *runLog);
    const TLoginSources sources = LoginSources(dlg);
    if (pinList && sources.givenPin == nullptr && sources.unattended) {
        MessageDlgE(NotInPinListText(name), mtError, mbOK, 0);
        throw ESilentAbort();
    }
    try {
        ::EnsureLogin(*token, *session, sources, port);
    } catch (...) {
        onceOnlyPin.Clear();
        throw;
    }
    onceOnlyPin.Clear();
    objects->ForgetPrivateKeys();  // the login shows private objects that were hidden
}

TLoginSources TForm1::LoginSources(const TPasswordDlg& dlg)
{
    TLoginSources sources;
    sources.typed = dlg.Interactive();
    sources.unattended = HasSwitch("-a") || !sources.typed;
    if (pinList) {
        const TTokenEntry* entry = ListedEntry(slotAtHand);
        if (entry != nullptr)
            sources.givenPin = pinList->PinFor(tokenEntries, static_cast<int>(entry - tokenEntries.data()));
        return sources;
    }
    // /p leaves args at the first login. The window keeps it for the next press of the button
    // and a sweep for the tokens still to come; a run that logs in once keeps it no longer than
    // this login.
    TPin& pin = Unattended() && !sweeping ? onceOnlyPin : commandLinePin;
    pin.Append(SwitchValueIn(args, "-p"));
    WipeCommandLinePin();
    sources.givenPin = &pin;
    sources.spareWornToken = sweeping;
    return sources;
}

// What earlier failed writes on this token could not put back goes back first, unless this
// run renews that pair. Returns the marks of the pairs it renews.
std::vector<TLostCertificate> TForm1::PutBackLostCertificates(const TRunPlan& plan, const TCertArchive& archive)
{
    if (const std::optional<THostFileError> problem = archive.Problem()) {
        MessageDlgE(StateFolderProblemText(FileErrorText(*problem)), mtWarning, mbOK, 0);
        return {};
    }
    TPutBack result =
        ::PutBackLostCertificates(*session, *objects, archive, Renewals(plan), [&] { EnsureLogin(); });
    if (!result.leftAlone.empty())
        MessageDlgE(LeftAloneText(result.leftAlone), mtWarning, mbOK, 0);
    if (!result.putBack.empty())
        MessageDlgE(PutBackText(result.putBack), mtInformation, mbOK, 0);
    return std::move(result.renewed);
}

TOutcome TForm1::EndRun(TOutcome ending, const std::string& msg, TMsgDlgType dlgType, const std::string& details)
{
    if (dlgType == mtError)
        runLog->Error({{}, std::nullopt, {}, msg});
    // /q silences all but errors.
    if (dlgType != mtInformation || !HasSwitch("-q"))
        view.ShowMessageBox(msg, Caption, MessageBoxFlags(dlgType, mbOK), details);
    return ending;
}

TOutcome TForm1::UpdateCertificates()
{
    const int position = view.SelectedToken();
    if (position < 0 || !lib)
        return TOutcome::Failed;
    return UpdateToken(view.TokenSlot(position)).outcome;
}

TTokenRun TForm1::UpdateToken(int slotIndex)
{
    const TTokenEntry* entry = ListedEntry(slotIndex);
    runLog->Start({moduleChoice.module, moduleChoice.origin, entry ? entry->label : std::string(),
                   entry ? entry->serial : std::string(), entry ? entry->model : std::string(), view.FolderText(),
                   HasSwitch("-n")});
    // What the run planned stays for its end, however the run ends.
    TTokenRun run;
    try {
        RunOnToken(slotIndex, run);
    } catch (const ESilentAbort&) {
        EndTokenRun(slotIndex, run);
        throw;
    } catch (const std::exception& e) {
        runLog->Error(ErrorRecord(e, ErrorReportText(e)));
        EndTokenRun(slotIndex, run);
        throw;
    }
    EndTokenRun(slotIndex, run);
    return run;
}

void TForm1::EndTokenRun(int slotIndex, const TTokenRun& run)
{
    const TTokenEntry* entry = ListedEntry(slotIndex);
    const std::size_t written = WrittenCount(run.plan);
    const TRunOutcome outcome =
        runLog->End({entry ? entry->label : std::string(), entry ? entry->serial : std::string(), written,
                     RenewalCount(run.plan) - written, StatusOf(run.outcome), {}, UserName()});
    if (Unattended())
        ReportToSystemLog(outcome);
}

void TForm1::RunOnToken(int slotIndex, TTokenRun& run)
{
    // The folder first: a wrong folder needs no token, and no PIN.
    TFolderScan folder = LoadCertificates();
    // An unattended run follows the token list at once: the token is still the one listed.
    const TTokenEntry* listed = Unattended() ? ListedEntry(slotIndex) : nullptr;
    TOpenedToken open(listed ? ListedToken(*lib, *listed) : GetSlotToken(*lib, slotIndex));
    if (!HasSwitch("-q"))
        view.RunStarts(TokenNameText(ReadTokenName(open.Token())));
    // Held until the run ends, writes included.
    const TTokenLocking lock = LockToken(open.Token());
    if (!lock.lock) {
        run.outcome = EndRun(TOutcome::Failed, TokenLockText(lock.outcome), mtError);
        return;
    }
    if (lock.outcome == TTokenLockOutcome::HeldForUser && !HasSwitch("-q"))
        MessageDlgE(TokenLockText(lock.outcome), mtInformation, mbOK, 0);
    // A plan writes nothing, so it works on a write-protected token too.
    const bool planOnly = HasSwitch("-n");
    open.OpenSession(planOnly);
    const TTokenAtHand atHand(*this, open, slotIndex);

    const double now = clock();
    std::vector<TKeyRecord> keys = LoadTokenKeys(*objects);
    // Some tokens show their public keys only after login.
    if (keys.empty() && !planOnly && token->GetLoginRequired()) {
        EnsureLogin();
        keys = LoadTokenKeys(*objects);
    }
    runLog->Certificates(keys, now);
    run.plan = PlanRun(std::move(keys), std::move(folder), now);
    runLog->Plan(run.plan);
    WarnOfExpiry(run.plan, now);
    run.outcome = UpdatePlanned(run.plan, slotIndex, planOnly, now);
}

// Certificates that run out soon with no renewal in the folder: the status stays the run's.
void TForm1::WarnOfExpiry(const TRunPlan& plan, double now)
{
    const std::vector<TExpiryWarning> warnings = ExpiryWarnings(plan, now, warnDays, ReadTokenName(*token));
    if (warnings.empty())
        return;
    std::string text;
    for (const TExpiryWarning& warning : warnings) {
        runLog->Warning({warning.text, warning.keyLabel});
        text += (text.empty() ? "" : "\r\n") + warning.text;
    }
    if (unattended || !HasSwitch("-q"))
        ShowBox(text, mtWarning, mbOK);
}

// The run once its plan is made: the plan shown (/n), or what earlier writes lost put back
// and the renewals written.
TOutcome TForm1::UpdatePlanned(TRunPlan& plan, int slotIndex, bool planOnly, double now)
{
    if (planOnly)
        ShowPlan(plan, slotIndex, now);
    if (plan.keys.empty())
        return EndRun(TOutcome::Failed, NoKeysText, mtError);
    std::optional<TCertArchive> archive;
    std::vector<TLostCertificate> renewedMarks;
    if (!planOnly) {
        archive.emplace(StateFolder(), TokenIdentityOf(*token));
        renewedMarks = PutBackLostCertificates(plan, *archive);
    }
    if (RenewalCount(plan) == 0) {
        const std::string notWritten = NotWrittenText(plan.files);
        if (AnyUpToDate(plan))
            // Not a failure: the token holds these certificates already, as after every run but the
            // first, or a renewal waits for its time.
            return EndRun(TOutcome::NothingNew, NothingNewText(plan), mtInformation, notWritten);
        return EndRun(TOutcome::NoMatch, NoMatchText, mtError, notWritten);
    }
    if (planOnly)
        return TOutcome::Written;
    EnsureLogin();
    return WriteUpdates(plan, *archive, renewedMarks);
}

void TForm1::ShowPlan(const TRunPlan& plan, int slotIndex, double now)
{
    const TTokenEntry* entry = ListedEntry(slotIndex);
    MessageDlgE(PlanText(plan, now, entry ? TokenUriOf(*entry) : std::string(), !skippedFilesTold), mtInformation, mbOK,
                0);
    // The folder's other files are the same for every token of a sweep.
    skippedFilesTold = sweeping;
}

const TTokenEntry* TForm1::ListedEntry(int slotIndex) const
{
    const auto entry = std::find_if(tokenEntries.begin(), tokenEntries.end(),
                                    [&](const TTokenEntry& e) { return e.slotIndex == slotIndex; });
    return entry != tokenEntries.end() ? &*entry : nullptr;
}

TOutcome TForm1::WriteUpdates(TRunPlan& plan, TCertArchive& archive, const std::vector<TLostCertificate>& renewedMarks)
{
    {
        TBusyCursor busy(view);
        const int total = static_cast<int>(RenewalCount(plan));
        int done = 0;
        view.WriteProgress(done, total);
        TDeferredStop stop;
        for (TKeyRun& key : plan.keys) {
            if (key.decision != TKeyDecision::Write)
                continue;
            const TKeyRecord renewal = Renewal(key);
            try {
                TKeptNames kept(archive);
                const TIdOutcome ids = WriteCertificate(*session, *objects, renewal, kept);
                ClearRenewedMarks(archive, renewedMarks, renewal);
                // Without a subject key identifier, or where it could not be set, the pair
                // keeps the identifier it has.
                const bool aligned = ids == TIdOutcome::Aligned && !renewal.kid.empty();
                key.written = TKeyWritten{ids, aligned ? renewal.kid : key.tokenId};
                runLog->Written(key, kept.Names());
            } catch (const ECertWriteError& error) {
                key.failure.emplace(error);
                const std::string text = WriteErrorText(key.key.name, error);
                runLog->Error(WriteErrorRecord(error, text));
                ShowBox(text, mtError, mbOK);
                return TOutcome::Failed;
            }
            if (stop.Requested() || StopRequested()) {
                view.Close();
                return TOutcome::Stopped;
            }
            view.WriteProgress(++done, total);
        }
    }
    if (!HasSwitch("-q"))
        view.ShowMessageBox(WrittenText(plan), Caption, MessageBoxFlags(mtInformation, mbOK), WrittenDetails(plan));
    return TOutcome::Written;
}
