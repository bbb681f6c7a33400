// SPDX-License-Identifier: Apache-2.0
#include "app/TokenSweep.h"

#include <algorithm>

#include "app/FmMain.h"
#include "app/RunText.h"

int SweepStatus(const std::vector<TTokenRun>& runs)
{
    const auto any = [&](int status) {
        return std::any_of(runs.begin(), runs.end(), [&](const TTokenRun& run) { return run.status == status; });
    };
    if (runs.empty() || any(EXIT_FAILED))
        return EXIT_FAILED;
    for (int status : {EXIT_WRITTEN, EXIT_NOTHING_NEW})
        if (any(status))
            return status;
    return EXIT_NO_MATCH;
}

int SweepTokens(int count, const std::function<std::optional<TTokenRun>(int position)>& runToken,
                const TSweepVoice& voice)
{
    std::vector<TTokenRun> runs;
    std::vector<std::string> lines;
    for (int position = 0; position < count; ++position) {
        std::optional<TTokenRun> run = runToken(position);
        if (!run)
            return EXIT_FAILED;
        const bool failed = run->status == EXIT_FAILED;
        lines.push_back(SweepLineText(*run, voice.planOnly));
        runs.push_back(std::move(*run));
        if (voice.console && (failed || !voice.quiet))
            voice.show(lines.back(), failed ? mtError : mtInformation);
    }
    if (!voice.console && !voice.quiet)
        voice.show(SweepSummaryText(lines), mtInformation);
    return SweepStatus(runs);
}
