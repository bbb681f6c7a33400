// SPDX-License-Identifier: Apache-2.0
#include "common/Clock.h"

namespace {
// 1970-01-01 counted from 1899-12-30.
constexpr double kUnixEpochDay = 25569;
constexpr double kSecondsADay = 86400;
}  // namespace

double DateTimeOf(std::chrono::system_clock::time_point moment)
{
    const auto seconds = std::chrono::duration<double>(moment.time_since_epoch()).count();
    // Fractional seconds survive the double duration; 43200 seconds after the Unix epoch gives
    // 25569 + 0.5 = 25569.5, noon on 1970-01-01.
    return kUnixEpochDay + seconds / kSecondsADay;
}

double SystemNow()
{
    return DateTimeOf(std::chrono::system_clock::now());
}
