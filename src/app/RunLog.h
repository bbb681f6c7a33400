// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/KeyRun.h"
#include "app/record/RunRecord.h"

// The record of the runs one start of the update makes, one token run after another; without
// a file to write to it records nothing.
class TRunLog {
public:
    // Opens the record at path, none for an empty path. Raises as TRunRecord does.
    explicit TRunLog(const std::string& path);

    // A token run starts, and what its plan decided for each key. Both raise when the record
    // cannot take them (or could not take an earlier line): nothing is written to a token
    // without its record.
    void Start(const TRecordStart& start);
    void Plan(const TRunPlan& plan);

    // The later lines never stop a run half-way: the first that cannot be written is kept for
    // Unreported.
    void Written(const TKeyRun& key, const std::vector<std::string>& savedFiles);
    // An error the run shows; nothing outside a token run.
    void Error(const TRecordError& error);
    // The token run ends: outcome with the run's first error, as recorded.
    TRunOutcome End(TRunOutcome outcome);

    // Why the record could not take a line, when nobody was told yet; empty otherwise.
    std::string Unreported();

private:
    template <class Line> void Append(Line&& line);

    std::optional<TRunRecord> record;
    std::string broken;
    bool brokenTold = false;
    bool tokenRun = false;
    std::string runError;
};

// The record of a refused write, text being what the user read.
TRecordError WriteErrorRecord(const ECertWriteError& error, const std::string& text);
