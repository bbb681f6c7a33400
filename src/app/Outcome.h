// SPDX-License-Identifier: Apache-2.0
#pragma once

// How the program ends: help shown, start-up failed, or as its latest run on a token ended.
enum class TOutcome {
    NoRun,          // no run has ended yet
    HelpShown,      // /? or --version: the window is never shown
    StartupFailed,  // no module, no token, or no token that /t names
    Stopped,        // a stop signal came during the writes
    Written,        // certificates written (or, for /n, the plan shown)
    Failed,         // an error, a cancelled PIN entry or a refused login
    NothingNew,     // every folder certificate is already on the token
    NoMatch,        // no folder certificate fits a key
};

// Exit statuses of the program.
constexpr int EXIT_WRITTEN = 0;      // certificates written, or no run was needed
constexpr int EXIT_FAILED = 1;       // any error, a cancelled PIN entry or a refused login
constexpr int EXIT_NOTHING_NEW = 2;  // every folder certificate is already on the token
constexpr int EXIT_NO_MATCH = 3;     // no folder certificate fits a key

// The status a run ends the program with when its outcome counts.
int StatusOf(TOutcome outcome);
