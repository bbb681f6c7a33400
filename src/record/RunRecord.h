// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>

#include "record/AppendFile.h"
#include "record/RunEvents.h"

class TJsonObject;

// The run's record (/l FILE, or the log setting): one JSON object per line for every event of
// the run, appended to the file, which other runs may share. Every line carries "time" (local,
// with the offset), "run" (the same random text on every line of this run, to tell two runs'
// lines apart in a shared file) and "event": "start", "certificate", "decision", "warning",
// "pin-refused", "pin-cancelled", "write", "error" or "end". Every line from a run's start to
// its end names the token ("tokenLabel", "tokenSerial"): the runs over every token share one
// "run". Texts go in as UTF-8, CKA_IDs and serial numbers as upper-case hexadecimal.
class TRunRecord {
public:
    // Opens the file for appending, before the run touches the token. Raises as TAppendFile
    // does.
    explicit TRunRecord(const std::string& path, TAppendUse use = TAppendUse::Shared);
    // The rest of the run goes to path, a file of the user's own; raises as TAppendFile does.
    void MoveTo(const std::string& path);

    // Each raises THostFileError (Append) when its line cannot be written.
    void Start(const TRecordStart& start);
    void Certificate(const TRecordCertificate& certificate);
    void Decision(const TRecordDecision& decision);
    void Warning(const TRecordWarning& warning);
    // A PIN the token refused (error.step "login"); the login went on.
    void PinRefused(const TRecordError& error);
    void PinCancelled(const std::string& text);
    void Write(const TRecordWrite& write);
    void Error(const TRecordError& error);
    void End(const TRunOutcome& outcome);

private:
    TJsonObject Event(const char* name) const;
    TAppendFile FFile;
    std::string FRun;
    std::optional<TRecordStart> FToken;  // the token of the run under way
};
