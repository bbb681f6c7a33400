// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/KeyRun.h"
#include "app/record/RunRecord.h"

// The record of the runs one start of the update makes, one token run after another; without
// a file to write to it records nothing. A record that cannot be opened or cannot take a line
// gives way to record.jsonl in the user's state folder for that line and the rest, and the
// system log is told where and why at once.
class TRunLog {
public:
    // Opens the record at path, none for an empty path. Raises ENotAFile for a path that is not
    // a file, and std::runtime_error when neither the record nor the state folder's can be
    // opened: nothing is written to a token without a record.
    explicit TRunLog(const std::string& path);

    // A token run starts, and what its plan decided for each key. Both raise when no record
    // can take them (or could not take an earlier line).
    void Start(const TRecordStart& start);
    void Plan(const TRunPlan& plan);

    // The later lines never stop a run half-way: the first that no record can take is kept
    // for Unreported.
    void Written(const TKeyRun& key, const std::vector<std::string>& savedFiles);
    // An error the run shows; nothing outside a token run.
    void Error(const TRecordError& error);
    // The token run ends: outcome with the run's first error, as recorded.
    TRunOutcome End(TRunOutcome outcome);

    // Why no record could take a line, when nobody was told yet; empty otherwise.
    std::string Unreported();
    // Where the record went instead and why, when nobody was told yet; empty otherwise.
    std::string Moved();

private:
    template <class Line> void Append(Line&& line);
    bool MoveToStateFolder(const std::string& why);

    std::optional<TRunRecord> record;
    std::string broken;
    bool brokenTold = false;
    std::string moved;
    bool movedTold = false;
    bool tokenRun = false;
    std::string runError;
};

// The record of a refused write, text being what the user read.
TRecordError WriteErrorRecord(const ECertWriteError& error, const std::string& text);
