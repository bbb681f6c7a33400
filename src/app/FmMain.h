// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MessageDlg.h"
#include "app/ModuleChoice.h"
#include "app/Outcome.h"
#include "app/RunText.h"
#include "app/StartFailure.h"
#include "app/TokenRun.h"
#include "app/TokenSweep.h"
#include "app/View.h"
#include "common/Clock.h"
#include "common/Errors.h"
#include "common/Pin.h"
#include "host/Settings.h"
#include "token/Token.h"
#include "token/TokenWatch.h"

class TPinList;
class TPinSource;
class TRunLog;

// The main window's logic, free of any toolkit: the window's state, its handlers and its
// words; the run on a token is a TTokenRun of its own. It reaches the window only through
// TView. Each handler reports an error escaping it in an error box and swallows the silent
// abort.
class TForm1 {
public:
    static constexpr const char* Caption = WindowCaption;

    // args as the platform split them, args[0] being the program itself; clock: what a run
    // takes for now when it weighs the certificates' validity.
    TForm1(TView& view, std::vector<std::string> args, TClock clock = SystemNow);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Console mode: the run starts at once on the first token and the program ends after it, as with /a.
    void SetUnattended();

    void FormCreate();
    void FormShow();
    void WMAutoStart();
    void BtFolderClick();
    void BtUpdateClick();
    // "Вказати модуль…" beside the no-token text: the picked module replaces the current one.
    void BtModuleClick();
    // While the window is idle, about every half second, on the thread that runs the handlers:
    // the token list follows the tokens plugged in and pulled out, and when waiting for tokens
    // (/w) each token that came is run.
    void IdleTick();
    // How often the slots of a module that tells no slot events are read again (2 s).
    void SetTokenPollInterval(std::chrono::milliseconds interval);

    // FormCreate answered /?: the program ends without showing the window.
    bool Terminated() const;
    // The status the program ends with (that of the last run with /a or in console mode).
    int ExitStatus() const;

    // The program's one message box, captioned Caption; returns the button pressed.
    int MessageDlgE(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx);

private:
    bool HasSwitch(const char* name) const;
    bool Unattended() const;
    std::string GetSwitchValue(const char* name) const;

    // The start fails for failure, unless it failed already: the first failure is the one told.
    void StartFails(TStartFailureKind kind, const std::string& text);
    // Starts the chosen module and fills the token list; the loader's words when the module
    // would not load. A module that refused C_Initialize or lists no token fails the start.
    std::optional<std::string> StartModule();
    // Asks for a module file and starts it in place of the current module; false when the
    // picker is cancelled. A module that does not load fails the start.
    bool StartPickedModule();
    // Whether the person may pick another module after failure.
    bool OffersModulePicker(const TStartFailure& failure) const;
    // Lets the person pick modules until one starts without such a failure (true) or the box
    // is closed; the failure then left is the one to tell.
    bool SettleModule(std::optional<TStartFailure>& failure);
    // Fills the token list and chooses the token; the start fails when there is none to choose.
    void LoadTokenList();
    void NoTokenListed();
    // The text in place of an empty token list.
    std::string NoTokensMessage() const;
    // Reads the token list again, the chosen token kept chosen while it is there.
    void RefreshTokenList();
    // /w: every token plugged in is run, until the person ends the program.
    bool WaitsForTokens() const;
    void StartWaiting();
    // A console waits until a stop is asked (Ctrl+C), then sums the tokens up.
    void WaitInConsole();
    // Runs each token listed that was not there at the last look, once.
    void RunArrivedTokens();
    void RunWaitedToken(int position);
    // Every token run while waiting, a stopped one as failed.
    TOutcome WaitOutcome() const;
    // While waiting, a PIN nobody typed goes to a token until a run of it fails; the person is
    // asked from then on, so that a token plugged in again is never sent a refused PIN again.
    bool UntypedPinBarred(const TTokenEntry& entry) const;
    // The record for a start of the update; false, the person told why, when there is none.
    bool OpenRunLog();
    // Tells what became of the record, then closes it; a record that lost lines fails run.
    void CloseRunLog(TOutcome& run);
    // The module could not be loaded or lists no token: says which and why, and in a window
    // lets the user pick another until the picker gives one (true; once loaded it is the
    // user's setting) or the box is closed.
    bool ModuleFromUser(const TStartFailure& failure);
    void RecordModuleFailure(const std::string& text);
    void ReadPinList();
    void WipeCommandLinePin();
    TOutcome UpdateCertificates();
    // The run on the token the window keeps under key (TokenKey).
    TTokenRunResult UpdateToken(int key);
    TTokenRunOptions RunOptions(const std::string& folder, int moduleIndex) const;
    // The PINs the run on the token of entry may send without asking: /p, or the PIN list's
    // line for the token.
    std::unique_ptr<TPinSource> PinSource(const TTokenEntry* entry);
    int ShowBox(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons);
    // The token list's entry the window keeps under key; none when the list no longer has it.
    const TTokenEntry* ListedEntry(int key) const;
    bool SweepsEveryToken() const;
    // The run on the token at position of the list, as one of many, named as the run names it.
    TSweptToken RunListedToken(int position);
    // Runs every token in turn (/t *) and sums their runs up.
    TOutcome SweepEveryToken();
    void WarnUnknownParameters();
    void WarnRepeatedSwitches();

    // Runs a handler's body: an escaping error is shown in an error box, a silent abort ends it quietly.
    template <class Body>
    void Dispatch(Body&& body);

    TView& FView;
    std::vector<std::string> FArgs;
    TPin FCommandLinePin;  // /p once the first run has taken it from FArgs
    TPin FOnceOnlyPin;     // /p of a run that logs in once, for that login alone
    TClock FClock;

    std::optional<std::vector<TStartedModule>> FModules;  // the started module, or those p11-kit reaches
    TModuleChoice FModuleChoice;
    std::optional<TStartFailure> FStartFailure;  // told once the window is shown; no run comes then
    std::string FRecordPath;                     // /l, else the log setting; empty for no record
    std::unique_ptr<TRunLog> FRunLog;            // while the update runs
    int FWarnDays = DefaultWarnDays;             // a certificate this near its end without a renewal is warned of
    std::unique_ptr<TPinList> FPinList;          // /pins
    std::vector<TTokenEntry> FTokenEntries;      // the token list's entries, in its order

    bool FConsoleMode = false;
    TOutcome FOutcome = TOutcome::NoRun;
    bool FSweeping = false;          // a run over every token keeps /p for the tokens still to come
    bool FSkippedFilesTold = false;  // a sweep's plan has named the folder's files that are no certificate

    std::vector<std::unique_ptr<TTokenWatch>> FTokenWatches;  // once the window idles with a module started
    std::chrono::milliseconds FTokenPollInterval{2000};
    bool FWaiting = false;                     // /w, once the wait has begun
    std::vector<TPresentToken> FWaitedTokens;  // run since they came, while they stay
    std::vector<TSweptToken> FWaitRuns;        // every token run while waiting, in order
    std::vector<TPresentToken> FPinBarred;     // sent no PIN that nobody typed any more
};

template <class Body>
void TForm1::Dispatch(Body&& body)
{
    try {
        body();
    } catch (const ESilentAbort&) {
    } catch (const std::exception& e) {
        MessageDlgE(ErrorReportText(e), mtError, mbOK, 0);
    }
}
