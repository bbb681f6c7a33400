// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/CertArchive.h"
#include "app/MessageDlg.h"
#include "app/ModuleChoice.h"
#include "app/View.h"
#include "folder/CertFolder.h"
#include "certs/Matching.h"
#include "common/Clock.h"
#include "common/KeyRecord.h"
#include "token/CertWrite.h"
#include "token/TokenOps.h"

class TPKCS11Library;
class TPKCS11Token;
class TPKCS11Session;
class TTokenObjects;

// Exit statuses of the program.
constexpr int EXIT_WRITTEN = 0;       // certificates written, or no run was needed
constexpr int EXIT_FAILED = 1;        // any error, a cancelled PIN entry or a refused login
constexpr int EXIT_NOTHING_NEW = 2;   // every folder certificate is already on the token
constexpr int EXIT_NO_MATCH = 3;      // no folder certificate fits a key

// The main window's logic, free of any toolkit: run state, handlers and the update run.
// It reaches the window only through TView. Each handler reports an error escaping it in an
// error box and swallows the silent abort.
class TForm1 {
public:
    static constexpr const char* Caption = "Запис сертифікатів";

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

    void LoadTokenList();
    bool ModuleFromUser();
    void LoadTokenKeys();
    void LoadCertificates();
    void MatchCertificates();
    void EnsureLogin();
    void WipeCommandLinePin();
    TIdOutcome WriteCertificate(const TKeyRecord& record);
    void PutBackLostCertificates();
    void UpdateCertificates();
    bool SweepsEveryToken() const;
    void SweepEveryToken();
    void WriteUpdates();
    void EndRun(int status, const std::string& msg, TMsgDlgType dlgType, const std::string& details = "");
    void ShowPlan();
    void WarnUnknownParameters();
    void WarnRepeatedSwitches();

    // Runs a handler's body: an escaping error is shown in an error box, a silent abort ends it quietly.
    template <class Body> void Dispatch(Body&& body);

    TView& view;
    std::vector<std::string> args;
    TClock clock;
    double runNow = 0;  // the clock as the latest run read it

    std::unique_ptr<TPKCS11Library> lib;
    std::unique_ptr<TPKCS11Token> token;
    std::unique_ptr<TPKCS11Session> session;
    std::unique_ptr<TTokenObjects> objects;  // what the run has read of the token through session
    std::string lastP11Msg;
    TModuleChoice moduleChoice;
    std::string settingError;  // a bad setting, named; nothing is loaded then
    std::vector<TKeyRecord> keys;
    std::vector<TBytes> certs;
    std::vector<TKeyRecord> updates;
    bool someEquals = false;

    // What the plan (/n) and the success lines tell beyond the run state above.
    std::vector<TBytes> tokenIds;        // CKA_ID of each of keys as the token holds it
    std::vector<std::string> certNames;  // the file of each of certs
    std::vector<TSkippedFile> skippedFiles;
    TMatchReport matchReport;
    std::vector<TBytes> currentIds;  // the token's CKA_ID of each record of updates
    std::vector<TTokenEntry> tokenEntries;  // the token list's entries, in its order
    std::string tokenChoiceError;           // why no token was taken: /t names none or several, or no answer
    std::unique_ptr<TCertArchive> archive;  // copies of the certificates the writes remove

    bool unattended = false;
    bool keepCommandLinePin = false;  // a run over every token keeps /p for the tokens still to come
    bool terminated = false;
    bool startupFailed = false;
    bool stopped = false;  // a stop signal came during the writes
    int runStatus = EXIT_FAILED;
};
