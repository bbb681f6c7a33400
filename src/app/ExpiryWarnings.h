// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "app/KeyRun.h"
#include "token/Token.h"

// A certificate on the token that runs out soon while the folder holds no renewal for it.
struct TExpiryWarning {
    std::string keyLabel;
    std::string text;
};

// The plan's key pairs whose certificate on the token has at most warnDays days left (and has
// not run out yet) and which the plan writes nothing for, in the token's order; now is the
// run's moment, as a date-time number.
std::vector<TExpiryWarning> ExpiryWarnings(const TRunPlan& plan, double now, int warnDays, const TTokenName& token);

// "30 днів", "21 день", "3 дні": a count of days as Ukrainian says it.
std::string DaysText(long days);
