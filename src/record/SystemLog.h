// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "record/RunEvents.h"

// What the system's log learns of a run: on Linux syslog (the journal) under the identifier
// "tokencert", on Windows the Application event log under the source "tokencert" that the
// installer registers. Every entry is one line: a text's lines are joined by "; ", and control
// characters in it (a label's line end or terminal escape) are written as "\xNN".

// The outcome as one Ukrainian line: the token, the user who ran it, how many certificates
// were and were not written, the exit status and the error's text, if any.
std::string RunOutcomeText(const TRunOutcome& outcome);

// text as one entry's line: its lines joined, control characters escaped.
std::string SystemLogLine(const std::string& text);

// Sends RunOutcomeText as an error when the run failed, as information otherwise. A system
// log that takes nothing is no reason to fail the run: nothing is raised, here or below.
void ReportToSystemLog(const TRunOutcome& outcome);
// Sends text as a warning.
void WarnInSystemLog(const std::string& text);

// A run failed when it ended with status 1 or with an error.
bool RunFailed(const TRunOutcome& outcome);

enum class TLogSeverity { Notice, Warning, Error };
// Sends line, already one line, to the system's log; one implementation per platform.
void SendToSystemLog(TLogSeverity severity, const std::string& line);
