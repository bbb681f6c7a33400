// SPDX-License-Identifier: Apache-2.0
#include "record/ThisMachine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
// Seconds since 1970 of the calendar time fields, read as UTC.
long long SecondsOf(const std::tm& fields)
{
    using namespace std::chrono;
    const sys_days date = year{fields.tm_year + 1900} / month{static_cast<unsigned>(fields.tm_mon + 1)} /
        day{static_cast<unsigned>(fields.tm_mday)};
    return date.time_since_epoch().count() * 86400LL + fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
}
}  // namespace

std::string LocalTimeText(std::time_t moment)
{
    std::tm local{};
    std::tm utc{};
#ifdef _WIN32
    localtime_s(&local, &moment);
    gmtime_s(&utc, &moment);
#else
    localtime_r(&moment, &local);
    gmtime_r(&moment, &utc);
#endif
    // The offset is what the local fields are ahead of UTC's, which also holds for zones whose
    // offset is not whole hours.
    const long long offset = SecondsOf(local) - SecondsOf(utc);
    const int minutes = static_cast<int>(std::llabs(offset) / 60);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}
