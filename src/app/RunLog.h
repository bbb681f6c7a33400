// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/KeyRun.h"
#include "record/RunRecord.h"

// The record of the runs one start of the update makes, one token run after another; without
// a file to write to it records nothing. A record that cannot be opened or cannot take a line
// gives way to record.jsonl in the user's state folder for that line and the rest, and the
// system log is told where and why at once.
class TRunLog {
public:
    // Opens the record at path, none for an empty path. Raises THostFileError (NotAFile) for a
    // path that is not a file, and std::runtime_error when neither the record nor the state
    // folder's can be opened: nothing is written to a token without a record.
    explicit TRunLog(const std::string& path);

    // A token run starts, and what its plan decided for each key. Both raise when no record
    // can take them (or could not take an earlier line).
    void Start(const TRecordStart& start);
    // The certificates the token's key pairs hold, before anything is planned; now is the
    // run's moment, as a date-time number.
    void Certificates(const std::vector<TKeyRecord>& keys, double now);
    void Plan(const TRunPlan& plan);

    // The later lines never stop a run half-way: the first that no record can take is kept
    // for Unreported.
    void Written(const TKeyRun& key, const std::vector<std::string>& savedFiles);
    // An error the run shows; nothing outside a token run.
    void Error(const TRecordError& error);
    // A warning the run shows; nothing outside a token run.
    void Warning(const TRecordWarning& warning);
    // The login's steps that are no error of their own: a PIN the token refused, a PIN entry
    // the user cancelled. A run that fails without an error ends for their reason.
    void PinRefused(const TRecordError& refusal);
    void PinCancelled(const std::string& text);
    // The token run ends: outcome with why it failed (its first error, else what the login
    // met), as recorded; a run that did not fail has no error.
    TRunOutcome End(TRunOutcome outcome);

    // Why no record could take a line, when nobody was told yet; empty otherwise.
    std::string Unreported();
    // Where the record went instead and why, when nobody was told yet; empty otherwise.
    std::string Moved();

private:
    template <class Line>
    void Append(Line&& line);
    bool MoveToStateFolder(const std::string& why);

    std::optional<TRunRecord> FRecord;
    std::string FBroken;
    bool FBrokenTold = false;
    std::string FMoved;
    bool FMovedTold = false;
    bool FTokenRun = false;
    std::string FRunError;
    std::string FLoginReason;
};

// The record of a refused write, text being what the user read.
TRecordError WriteErrorRecord(const ECertWriteError& error, const std::string& text);
// The record of an error that ended a token run: a refusal of the module names its function
// (else "token") and its code.
TRecordError ErrorRecord(const std::exception& error, const std::string& text);
