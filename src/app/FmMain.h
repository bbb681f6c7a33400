// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/CertArchive.h"
#include "app/KeyRun.h"
#include "app/Login.h"
#include "app/MessageDlg.h"
#include "app/ModuleChoice.h"
#include "app/Outcome.h"
#include "app/RunText.h"
#include "host/Settings.h"
#include "app/View.h"
#include "common/Clock.h"
#include "common/Pin.h"
#include "token/Token.h"

class TPinList;
class TRunLog;

// Exit statuses of the program.
constexpr int EXIT_WRITTEN = 0;       // certificates written, or no run was needed
constexpr int EXIT_FAILED = 1;        // any error, a cancelled PIN entry or a refused login
constexpr int EXIT_NOTHING_NEW = 2;   // every folder certificate is already on the token
constexpr int EXIT_NO_MATCH = 3;      // no folder certificate fits a key

// A run on one token: how it ended, and what it found and did key by key.
struct TTokenRun {
    TOutcome outcome = TOutcome::Failed;
    TRunPlan plan;
};

// The main window's logic, free of any toolkit: run state, handlers and the update run.
// It reaches the window only through TView. Each handler reports an error escaping it in an
// error box and swallows the silent abort.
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

    // Starts the chosen module and lists its tokens. A module that does not start leaves lib
    // empty and says why in lastP11Msg, or in moduleRefusal when it refused C_Initialize.
    void StartModule();
    void LoadTokenList();
    bool ModuleFromUser();
    void RecordModuleFailure(const std::string& text);
    TFolderScan LoadCertificates();
    void ReadPinList();
    void EnsureLogin();
    // The PINs the login may send without asking: /p, or the PIN list's line for the token.
    TLoginSources LoginSources(const TPasswordDlg& dlg);
    void WipeCommandLinePin();
    std::vector<TLostCertificate> PutBackLostCertificates(const TRunPlan& plan, const TCertArchive& archive);
    TOutcome UpdateCertificates();
    // The run on the token in the slot at slotIndex.
    TTokenRun UpdateToken(int slotIndex);
    // Fills run as it goes: what was planned stays there when the run is cut short.
    void RunOnToken(int slotIndex, TTokenRun& run);
    void WarnOfExpiry(const TRunPlan& plan, double now);
    // Records how the run on the token in the slot ended, and tells the system's log when
    // nobody watches.
    void EndTokenRun(int slotIndex, const TTokenRun& run);
    TOutcome UpdatePlanned(TRunPlan& plan, int slotIndex, bool planOnly, double now);
    TOutcome WriteUpdates(TRunPlan& plan, TCertArchive& archive, const std::vector<TLostCertificate>& renewedMarks);
    int ShowBox(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons);
    TOutcome EndRun(TOutcome ending, const std::string& msg, TMsgDlgType dlgType, const std::string& details = "");
    void ShowPlan(const TRunPlan& plan, int slotIndex, double now);
    // The token list's entry of the slot; none when the list no longer has it.
    const TTokenEntry* ListedEntry(int slotIndex) const;
    bool SweepsEveryToken() const;
    // Runs every token in turn (/t *) and sums their runs up.
    TOutcome SweepEveryToken();
    void WarnUnknownParameters();
    void WarnRepeatedSwitches();

    // Runs a handler's body: an escaping error is shown in an error box, a silent abort ends it quietly.
    template <class Body> void Dispatch(Body&& body);

    TView& view;
    std::vector<std::string> args;
    TPin commandLinePin;  // /p once the first login has taken it from args
    TPin onceOnlyPin;     // /p of a run that logs in once, for that login alone
    TClock clock;

    std::unique_ptr<TPKCS11Library> lib;
    // The token the run at hand works on, its session and what the run has read through it;
    // the run owns them, and they are null between runs.
    class TTokenAtHand;
    TPKCS11Token* token = nullptr;
    TPKCS11Session* session = nullptr;
    TTokenObjects* objects = nullptr;
    int slotAtHand = -1;
    std::string lastP11Msg;
    CK_RV moduleRefusal = CKR_OK;
    TModuleChoice moduleChoice;
    std::string recordPath;  // /l, else the log setting; empty for no record
    std::unique_ptr<TRunLog> runLog;  // while the update runs
    std::string settingError;  // a bad setting, named; nothing is loaded then
    int warnDays = DefaultWarnDays;  // a certificate this near its end without a renewal is warned of
    std::unique_ptr<TPinList> pinList;  // /pins
    std::string pinListError;           // why /pins could not be taken; no token is touched then
    std::vector<TTokenEntry> tokenEntries;  // the token list's entries, in its order
    std::string tokenChoiceError;           // why no token was taken: /t names none or several, or no answer

    bool unattended = false;
    TOutcome outcome = TOutcome::NoRun;
    bool sweeping = false;  // a run over every token keeps /p for the tokens still to come
    bool skippedFilesTold = false;  // a sweep's plan has named the folder's files that are no certificate
};
