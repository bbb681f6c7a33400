// SPDX-License-Identifier: Apache-2.0
#include "app/TokenSweep.h"

#include <algorithm>

#include "app/RunText.h"

// A run that ended Stopped never gets here from SweepTokens, which returns first; here it counts
// like NoMatch. Example: outcomes {NoMatch, NothingNew, Written} give Written, and {NoMatch,
// NothingNew} give NothingNew.
TOutcome SweepOutcome(const std::vector<TSweptToken>& runs)
{
    const auto any = [&](TOutcome outcome) {
        return std::any_of(runs.begin(), runs.end(), [&](const TSweptToken& run) { return run.outcome == outcome; });
    };
    if (runs.empty() || any(TOutcome::Failed))
        return TOutcome::Failed;
    for (TOutcome outcome : {TOutcome::Written, TOutcome::NothingNew})
        if (any(outcome))
            return outcome;
    return TOutcome::NoMatch;
}

TOutcome SweepTokens(const TSweep& sweep, const TSweepVoice& voice)
{
    std::vector<TSweptToken> runs;
    std::vector<std::string> lines;
    for (int position = 0; position < sweep.count; ++position) {
        TSweptToken run = sweep.run(position);
        const bool stopped = run.outcome == TOutcome::Stopped || sweep.stopRequested();
        // A stop asked during this token's run turns its failure into Stopped, so the line reads
        // as a stop and the sweep ends here.
        if (stopped && run.outcome == TOutcome::Failed)
            run.outcome = TOutcome::Stopped;  // its PIN entry was cut short
        const bool failed = run.outcome == TOutcome::Failed || run.outcome == TOutcome::Stopped;
        // The lines are kept for the window's single summary box at the end.
        lines.push_back(SweepLineText(run, voice.planOnly));
        runs.push_back(std::move(run));
        if (voice.console && (failed || !voice.quiet))
            voice.show(lines.back(), failed ? mtError : mtInformation);
        if (stopped) {
            for (int rest = position + 1; rest < sweep.count; ++rest)
                if (voice.console)
                    voice.show(SweepNotRunText(sweep.tokenName(rest)), mtError);
            // Returning here skips both the window's summary box and SweepOutcome.
            return TOutcome::Stopped;
        }
    }
    if (!voice.console && !voice.quiet)
        voice.show(SweepSummaryText(lines), mtInformation);
    return SweepOutcome(runs);
}
