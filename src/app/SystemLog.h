// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "app/record/RunEvents.h"

// The outcome of an unattended or console run, for the system's log: on Linux syslog (the
// journal) under the identifier "tokencert", on Windows the Application event log under the
// source "tokencert" that the installer registers.

// The outcome as one Ukrainian line: the token, the user who ran it, how many certificates
// were and were not written, the exit status and the error's text, if any.
std::string RunOutcomeText(const TRunOutcome& outcome);

// Sends RunOutcomeText as an error when the run failed, as information otherwise. A system
// log that takes nothing is no reason to fail the run: nothing is raised.
void ReportToSystemLog(const TRunOutcome& outcome);

// A run failed when it ended with status 1 or with an error.
bool RunFailed(const TRunOutcome& outcome);
