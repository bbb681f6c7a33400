// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/KeyRun.h"
#include "app/LostCertificates.h"
#include "app/MessageDlg.h"
#include "app/ModuleChoice.h"
#include "app/Outcome.h"
#include "common/Clock.h"
#include "folder/CertFolder.h"
#include "host/Settings.h"
#include "token/Token.h"

class TCertArchive;
class TPinSource;
class TRunLog;
class TRunPort;

// How a run on one token ended, and what it found and did key by key.
struct TTokenRunResult {
    TOutcome outcome = TOutcome::Failed;
    TRunPlan plan;
    bool planShown = false;  // the run showed its plan (/n)
};

// The token a run works on: its slot in the module's slot list, and the token list's entry of
// that slot; none when the list no longer has it.
struct TChosenToken {
    int slotIndex = 0;
    std::optional<TTokenEntry> entry;
};

// How a run on one token goes, as the command line and the settings say.
struct TTokenRunOptions {
    TModuleChoice module;    // the module the record names
    std::string folder;      // the certificate folder as the person gave it
    bool planOnly = false;   // /n: the plan is shown and nothing is written
    bool quiet = false;      // /q: only what goes wrong is shown
    bool runAtOnce = false;  // /a: nobody checks a PIN before it is sent
    // /a or console mode: the token is still the one the list has just read, and the system's
    // log hears how the run ended.
    bool unattended = false;
    bool console = false;            // console mode: the expiry warnings are shown even when quiet
    int warnDays = DefaultWarnDays;  // a certificate this near its end without a renewal is warned of
    bool tellSkippedFiles = true;    // the plan names the folder's files that hold no certificate
};

// The run on one token: the folder's certificates weighed against the token's key pairs, then
// the plan shown (/n) or the renewals written. It opens the token itself and closes it before
// Run returns; it reaches the person only through its port, and the record through the log.
class TTokenRun {
public:
    // folder: the scan of options.folder. pins, log and port are used during Run only.
    TTokenRun(TPKCS11Library& library, TChosenToken token, TFolderScan folder, TTokenRunOptions options,
              TPinSource& pins, TClock clock, TRunLog& log, TRunPort& port);
    TTokenRun(const TTokenRun&) = delete;
    TTokenRun& operator=(const TTokenRun&) = delete;

    // Runs once, the record telling its start and end. A run that ends without a message of
    // its own raises ESilentAbort; any other error raises once the record holds it, for the
    // caller to show.
    TTokenRunResult Run();

private:
    // Fills result as it goes: what was planned stays there when the run is cut short.
    void RunOnToken(TTokenRunResult& result);
    void End(const TTokenRunResult& result);
    void EnsureLogin(TOpenedToken& open);
    std::vector<TLostCertificate> PutBackLostCertificates(TOpenedToken& open, const TRunPlan& plan,
                                                          const TCertArchive& archive);
    void WarnOfExpiry(TOpenedToken& open, const TRunPlan& plan, double now);
    TOutcome UpdatePlanned(TOpenedToken& open, TRunPlan& plan);
    TOutcome WriteUpdates(TOpenedToken& open, TRunPlan& plan, TCertArchive& archive,
                          const std::vector<TLostCertificate>& renewedMarks);
    // A message of the run; an error goes to the record as well.
    void Tell(const std::string& text, TMsgDlgType type, const std::string& details = "");
    // The run's last message, which quiet leaves out unless something went wrong.
    TOutcome EndRun(TOutcome ending, const std::string& text, TMsgDlgType type, const std::string& details = "");

    TPKCS11Library& FLibrary;
    TChosenToken FToken;
    TFolderScan FFolder;
    TTokenRunOptions FOptions;
    TPinSource& FPins;
    TClock FClock;
    TRunLog& FLog;
    TRunPort& FPort;
};
