// SPDX-License-Identifier: Apache-2.0
#include "app/FmMain.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "app/CommandLine.h"
#include "app/DeferredStop.h"
#include "app/Login.h"
#include "app/LoginTexts.h"
#include "app/LostCertificates.h"
#include "app/RunText.h"
#include "app/Settings.h"
#include "app/StateFiles.h"
#include "app/TokenChoice.h"
#include "app/TokenSweep.h"
#include "folder/CertFolder.h"
#include "certs/Matching.h"
#include "common/Errors.h"
#include "common/Wipe.h"
#include "p11/Pkcs11Library.h"
#include "p11/Pkcs11Session.h"
#include "p11/Pkcs11Token.h"
#include "token/TokenLock.h"
#include "token/TokenObjects.h"
#include "token/TokenOps.h"

namespace {
constexpr const char* FolderPickerTitle = "Вкажіть папку з сертифікатами";

// The login asks through the PIN dialog and reports through the main window's message box.
class TFormLoginPort : public TLoginPort {
public:
    TFormLoginPort(TPasswordDlg& dlg, TForm1& form) : dlg(dlg), form(form) {}

    bool AskPin(int maxLen, std::string& pin) override
    {
        if (!dlg.Execute(maxLen))
            return false;
        pin = dlg.Password();
        dlg.ClearPassword();
        return true;
    }

    void ShowError(const std::string& text) override { form.MessageDlgE(text, mtError, mbOK, 0); }
    void ShowNotice(const std::string& text) override { form.MessageDlgE(text, mtInformation, mbOK, 0); }

private:
    TPasswordDlg& dlg;
    TForm1& form;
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
}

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
    return terminated;
}

int TForm1::ExitStatus() const
{
    if (terminated)
        return EXIT_WRITTEN;
    if (stopped)
        return EXIT_FAILED;
    if (startupFailed)
        return EXIT_FAILED;
    return Unattended() ? runStatus : EXIT_WRITTEN;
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
            terminated = true;
        } else if (VersionAsked(args)) {
            MessageDlgE(VersionText, mtInformation, mbOK, 0);
            terminated = true;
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
        MessageDlgE("Параметр " + name + " задано кілька разів, діє останній.", mtWarning, mbOK, 0);
}

// Console mode only: a window has nowhere to say it, and the run goes on as before.
void TForm1::WarnUnknownParameters()
{
    if (!unattended)
        return;
    for (const std::string& param : UnknownParameters(args))
        MessageDlgE("Невідомий параметр проігноровано: " + param, mtWarning, mbOK, 0);
}

void TForm1::FormShow()
{
    Dispatch([&] {
        view.SetFolderText("");
        TSettingsLayers settings;
        try {
            settings = ReadSettings();
            moduleChoice = ChooseModule(args, settings, P11KitProxyPlaces());
            try {
                LoadTokenList();
            } catch (const std::exception& e) {
                lastP11Msg = e.what();
            }
        } catch (const EBadSetting& e) {
            settingError = e.what();
        }
        const std::optional<TSetting>& folder = settings.user.folder ? settings.user.folder : settings.machine.folder;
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
        if (!settingError.empty() || (!lib && !ModuleFromUser())) {
            startupFailed = true;
            if (!settingError.empty())
                MessageDlgE(settingError, mtError, mbOK, 0);
            view.Close();
            return;
        }
        if (view.SelectedToken() < 0) {
            startupFailed = true;
            if (const CK_RV rv = ModuleStartRefusal(*lib))
                MessageDlgE("Модуль PKCS#11 не вдалося запустити: " + RVToString(rv) + "\r\nКод: " + RVToHex(rv),
                            mtError, mbOK, 0);
            else
                MessageDlgE("Немає підключених токенів або карт\r\nПідключіть пристрій і повторіть операцію", mtError,
                            mbOK, 0);
            view.Close();
        } else if (!tokenChoiceError.empty()) {
            startupFailed = true;
            MessageDlgE(tokenChoiceError, mtError, mbOK, 0);
            view.Close();
        } else if (Unattended()) {
            BtUpdateClick();
        }
    });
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
    if (SweepsEveryToken()) {
        SweepEveryToken();
    } else {
        runStatus = EXIT_FAILED;
        Dispatch([&] { UpdateCertificates(); });
    }
    if (Unattended())
        view.Close();
}

bool TForm1::SweepsEveryToken() const
{
    return HasSwitch("-t") && NamesEveryToken(GetSwitchValue("-t"));
}

// Each token in turn, as if it alone had been chosen; the window's choice is put back after.
void TForm1::SweepEveryToken()
{
    const int chosen = view.SelectedToken();
    const int count = view.TokenCount();
    const auto runToken = [&](int position) -> std::optional<TTokenRun> {
        view.SelectToken(position);
        keepCommandLinePin = position + 1 < count;
        runStatus = EXIT_FAILED;
        Dispatch([&] { UpdateCertificates(); });
        if (stopped)
            return std::nullopt;
        const TTokenEntry& entry = tokenEntries.at(static_cast<std::size_t>(position));
        return TTokenRun{TokenNameText({entry.label, entry.serial}), runStatus,
                         runStatus == EXIT_WRITTEN ? updates.size() : 0};
    };
    const auto show = [&](const std::string& text, TMsgDlgType type) { MessageDlgE(text, type, mbOK, 0); };
    runStatus = SweepTokens(count, runToken, {unattended, HasSwitch("-q"), HasSwitch("-n"), show});
    keepCommandLinePin = false;
    view.SelectToken(chosen);
    if (Unattended())
        WipeCommandLinePin();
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
            return false;
        }
        if (view.ShowMessageBoxWithButton(text, Caption, MessageBoxFlags(mtError, mbOK), ModulePickerButton) != IdExtra)
            return false;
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
            MessageDlgE(e.what(), mtWarning, mbOK, 0);
        }
        return true;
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

void TForm1::LoadTokenKeys()
{
    keys = ::LoadTokenKeys(*objects);
    tokenIds.clear();
    for (const TKeyRecord& key : keys)
        tokenIds.push_back(key.kid);
}

void TForm1::LoadCertificates()
{
    const std::string folder = view.FolderText();
    TFolderScan scan = ScanCertFolder(folder);
    if (scan.state != TFolderState::Listed)
        throw std::runtime_error(FolderErrorText(scan.state, folder));
    certs.clear();
    certNames.clear();
    for (TFolderCertificate& cert : scan.certs) {
        certs.push_back(std::move(cert.der));
        certNames.push_back(std::move(cert.fileName));
    }
    skippedFiles = std::move(scan.skipped);
}

void TForm1::MatchCertificates()
{
    matchReport = ::MatchCertificates(keys, certs, someEquals, runNow);
}

void TForm1::EnsureLogin()
{
    TPasswordDlg& dlg = view.PasswordDlg();
    dlg.SetPrompt(PinPromptText(ReadTokenName(*token)));
    TFormLoginPort port(dlg, *this);
    const bool pinGiven = HasSwitch("-p");
    std::string pin = pinGiven ? GetSwitchValue("-p") : std::string();
    TWipeOnExit wipe(pin);
    // A run that logs in once keeps no other copy of /p; the window keeps its one copy in
    // args for the next press of the button, and a run over every token until its last token.
    if (Unattended() && !keepCommandLinePin)
        WipeCommandLinePin();
    ::EnsureLogin(*token, *session, pinGiven ? &pin : nullptr, HasSwitch("-a") || !dlg.Interactive(), port);
    objects->ForgetPrivateKeys();  // the login shows private objects that were hidden
}

TIdOutcome TForm1::WriteCertificate(const TKeyRecord& record)
{
    return ::WriteCertificate(*session, *objects, record, *archive);
}

// What earlier failed writes on this token could not put back goes back first, unless this
// run renews that pair.
void TForm1::PutBackLostCertificates()
{
    archive = std::make_unique<TCertArchive>(StateFolder(), TokenSerialText(*token));
    const std::vector<TLostCertificate> putBack =
        ::PutBackLostCertificates(*session, *objects, *archive, updates, [&] { EnsureLogin(); });
    if (!putBack.empty())
        MessageDlgE(PutBackText(putBack), mtInformation, mbOK, 0);
}

void TForm1::EndRun(int status, const std::string& msg, TMsgDlgType dlgType, const std::string& details)
{
    runStatus = status;
    // /q silences all but errors.
    if (dlgType == mtInformation && HasSwitch("-q"))
        return;
    view.ShowMessageBox(msg, Caption, MessageBoxFlags(dlgType, mbOK), details);
}

void TForm1::UpdateCertificates()
{
    const int position = view.SelectedToken();
    if (position < 0 || !lib)
        return;
    const int slotIndex = view.TokenSlot(position);

    objects.reset();
    if (session) {
        CloseSession(*session);
        session.reset();
    }
    token.reset();
    // The folder first: a wrong folder needs no token, and no PIN.
    LoadCertificates();
    token = GetSlotToken(*lib, slotIndex);
    if (!HasSwitch("-q"))
        view.RunStarts(TokenNameText(ReadTokenName(*token)));
    // Held until the run ends, writes included.
    const TTokenLocking lock = LockToken(*token);
    if (!lock.lock)
        return EndRun(EXIT_FAILED, TokenLockText(lock.outcome), mtError);
    if (lock.outcome == TTokenLockOutcome::HeldForUser && !HasSwitch("-q"))
        MessageDlgE(TokenLockText(lock.outcome), mtInformation, mbOK, 0);
    // A plan writes nothing, so it works on a write-protected token too.
    const bool planOnly = HasSwitch("-n");
    session = planOnly ? OpenReadSession(*token) : OpenRWSession(*token);
    objects = std::make_unique<TTokenObjects>(*session);

    runNow = clock();
    LoadTokenKeys();
    // Some tokens show their public keys only after login.
    if (keys.empty() && !planOnly && token->GetLoginRequired()) {
        EnsureLogin();
        LoadTokenKeys();
    }
    MatchCertificates();

    updates.clear();
    currentIds.clear();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].params.empty())
            continue;
        TKeyRecord update = keys[k];
        update.cert = std::move(update.params);
        update.params.clear();
        currentIds.push_back(tokenIds[k]);
        updates.push_back(std::move(update));
    }

    if (planOnly)
        ShowPlan();

    if (keys.empty())
        return EndRun(EXIT_FAILED, "На токені не знайдено жодного ключа", mtError);
    if (!planOnly)
        PutBackLostCertificates();
    if (updates.empty()) {
        const std::string notWritten = NotWrittenText(matchReport, certs, certNames);
        if (someEquals)
            // Not a failure: the token holds these certificates already, as after every run but the first.
            return EndRun(EXIT_NOTHING_NEW, "Не знайдено оновлених сертифікатів", mtInformation, notWritten);
        return EndRun(EXIT_NO_MATCH, "Відповідних сертифікатів не знайдено", mtError, notWritten);
    }

    if (planOnly) {
        runStatus = EXIT_WRITTEN;
        return;
    }
    EnsureLogin();
    WriteUpdates();
}

void TForm1::ShowPlan()
{
    const std::string uri = TokenUriOf(tokenEntries.at(static_cast<std::size_t>(view.SelectedToken())));
    MessageDlgE(PlanText({keys, tokenIds, matchReport, certs, certNames, skippedFiles, runNow, uri}), mtInformation,
                mbOK, 0);
}

void TForm1::WriteUpdates()
{
    TKeptIds kept;
    std::vector<std::string> writtenLines;
    {
        TBusyCursor busy(view);
        const int total = static_cast<int>(updates.size());
        view.WriteProgress(0, total);
        TDeferredStop stop;
        for (int i = 0; i < total; ++i) {
            try {
                const TIdOutcome outcome = WriteCertificate(updates[i]);
                ClearRenewedMarks(*archive, updates[i]);
                kept.readOnly += outcome == TIdOutcome::KeptReadOnly;
                kept.taken += outcome == TIdOutcome::KeptTaken;
                // Without a subject key identifier, or where it could not be set, the pair
                // keeps the identifier it has.
                const bool aligned = outcome == TIdOutcome::Aligned && !updates[i].kid.empty();
                writtenLines.push_back(WrittenLine(updates[i], aligned ? updates[i].kid : currentIds[i]));
            } catch (const ECertWriteError& error) {
                MessageDlgE(WriteErrorText(updates[i].name, error), mtError, mbOK, 0);
                return;
            }
            if (stop.Requested()) {
                stopped = true;
                view.Close();
                return;
            }
            view.WriteProgress(i + 1, total);
        }
    }
    runStatus = EXIT_WRITTEN;
    if (HasSwitch("-q"))
        return;
    std::string details;
    for (const std::string& line : writtenLines)
        details += (details.empty() ? "" : "\r\n") + line;
    if (const std::string notWritten = NotWrittenText(matchReport, certs, certNames); !notWritten.empty())
        details += "\r\n" + notWritten;
    view.ShowMessageBox(WrittenText(updates.size(), kept), Caption, MessageBoxFlags(mtInformation, mbOK), details);
}
