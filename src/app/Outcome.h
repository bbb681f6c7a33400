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
