// SPDX-License-Identifier: Apache-2.0
#include "app/Outcome.h"

int StatusOf(TOutcome outcome)
{
    switch (outcome) {
    // Shown help ends with status 0, like written certificates.
    case TOutcome::HelpShown:
    case TOutcome::Written: return EXIT_WRITTEN;
    case TOutcome::StartupFailed:
    case TOutcome::Stopped:
    // NoRun counts as a failure.
    case TOutcome::NoRun:
    case TOutcome::Failed: return EXIT_FAILED;
    case TOutcome::NothingNew: return EXIT_NOTHING_NEW;
    case TOutcome::NoMatch: return EXIT_NO_MATCH;
    }
    // This is reached only for a value outside the listed enumerators.
    return EXIT_FAILED;
}
