// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/MessageDlg.h"
#include "app/Outcome.h"

// How the run on one token of a sweep (/t *) ended.
struct TSweptToken {
    std::string tokenName;  // as the run's first line names the token
    TOutcome outcome = TOutcome::Failed;
    std::size_t certificates = 0;  // written; with /n, those that would be written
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

// Runs the tokens at positions 0 to count - 1 in turn, each whatever became of the ones
// before; runToken gives nothing when the program was asked to stop, which ends the sweep as
// stopped.
TOutcome SweepTokens(int count, const std::function<std::optional<TSweptToken>(int position)>& runToken,
                     const TSweepVoice& voice);
