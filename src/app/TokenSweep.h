// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/MessageDlg.h"
#include "app/Outcome.h"

// How the run on one token of a sweep (/t *) ended.
struct TSweptToken {
    std::string tokenName;  // as the run's first line names the token
    TOutcome outcome = TOutcome::Failed;
    std::size_t certificates = 0;  // written; with /n, those that would be written
    bool cancelled = false;        // the person cancelled its PIN entry
};

// How a sweep ends: failed when any token failed, else written when any was written (or would
// be, with /n), else nothing new when any had nothing new, else no match. A sweep over no token
// failed.
TOutcome SweepOutcome(const std::vector<TSweptToken>& runs);

// How a sweep sums up. A console tells each token's line as its run ends (a failure's on the
// error stream, even when quiet); a window shows all the lines in one box at the end, unless
// quiet.
struct TSweepVoice {
    bool console = false;
    bool quiet = false;
    bool planOnly = false;
    std::function<void(const std::string& text, TMsgDlgType type)> show;
};

// The tokens of a sweep: how many, how each is run, how one not run is named, and whether the
// program was asked to stop.
struct TSweep {
    int count = 0;
    std::function<TSweptToken(int position)> run;
    std::function<std::string(int position)> tokenName;
    std::function<bool()> stopRequested;
};

// Runs the tokens at positions 0 to count - 1 in turn, each whatever became of the ones
// before. A token whose run ended stopped, or a stop asked during its run, ends the sweep as
// stopped: the tokens not reached are named as not run (by a console, even when quiet; a
// window that is closing shows no box).
TOutcome SweepTokens(const TSweep& sweep, const TSweepVoice& voice);
