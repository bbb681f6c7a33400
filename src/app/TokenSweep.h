// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/MessageDlg.h"

// How the run on one token of a sweep (/t *) ended.
struct TTokenRun {
    std::string tokenName;         // as the run's first line names the token
    int status = 0;                // the exit status the run alone would give
    std::size_t certificates = 0;  // written; with /n, those that would be written
};

// The status of a sweep: 1 when any token failed, else 0 when any was written (or would be,
// with /n), else 2 when any had nothing new, else 3. A sweep over no token failed.
int SweepStatus(const std::vector<TTokenRun>& runs);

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
// before; runToken gives nothing when the program was asked to stop, which ends the sweep.
// Returns the sweep's status.
int SweepTokens(int count, const std::function<std::optional<TTokenRun>(int position)>& runToken,
                const TSweepVoice& voice);
