// SPDX-License-Identifier: Apache-2.0
// UTCTime and GeneralizedTime texts to date-time numbers.
#include <climits>

#include "der/DerInternal.h"

namespace {

// DerGetValue reports a longer time text as DER_TRUNCATED, which DerGetTime returns as it stands.
constexpr int MAX_TIME_TEXT = 64;

struct TTimeFields {
    int year, month, day, hour, minute, second;
    std::int32_t millisecond;
};

// The fields of a time text, or DER_BAD_TIME for any other shape or an impossible date.
int ParseTimeText(std::string_view text, TTimeFields& t)
{
    if (text.empty() || text.back() != 'Z')
        return DER_BAD_TIME;
    const std::size_t dot = text.find('.');
    // The main part counts up to and including the dot, or the Z when there is none: 13 for
    // YYMMDDhhmmssZ, 15 for YYYYMMDDhhmmssZ.
    const std::size_t mainLength = dot == std::string_view::npos ? text.size() : dot + 1;
    if (mainLength != 13 && mainLength != 15)
        return DER_BAD_TIME;
    // The year has 2 or 4 digits; the five fields after it have two each, read at fixed offsets.
    const std::size_t yearDigits = mainLength - 11;
    int* const fields[] = {&t.month, &t.day, &t.hour, &t.minute, &t.second};
    t.year = ReadDigits(text.substr(0, yearDigits));
    bool allDigits = t.year >= 0;
    for (std::size_t i = 0; i < 5; ++i) {
        *fields[i] = ReadDigits(text.substr(yearDigits + 2 * i, 2));
        allDigits = allDigits && *fields[i] >= 0;
    }
    if (!allDigits)
        return DER_BAD_TIME;
    if (yearDigits == 2)
        t.year += t.year <= 50 ? 2000 : 1900;
    // The day is checked against DaysInMonth for that year, so day 29 of month 2 passes only in a
    // leap year.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour >= 24 ||
        t.minute >= 60 || t.second >= 60)
        return DER_BAD_TIME;
    t.millisecond = 0;
    if (dot != std::string_view::npos) {
        // The digits between the dot and the Z are read as one integer; an empty fraction ".Z"
        // reads as 0.
        t.millisecond = ReadDigits(text.substr(dot + 1, text.size() - dot - 2));
        if (t.millisecond < 0)
            return DER_BAD_TIME;
    }
    return DER_OK;
}

}  // namespace

std::int32_t ReadDigits(std::string_view text)
{
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            value = INT_MAX;  // too large to hold: only "1000 or more" matters to the caller
    }
    return static_cast<std::int32_t>(value);
}

int DerGetTime(const TBytes& data, std::string_view path, double& dateTime)
{
    // Only a path ending in T reaches DerGetValue, so the final select tests the tag for UTCTime
    // or GeneralizedTime.
    if (path.empty() || path.back() != 'T')
        return DER_BAD_PATH;
    char text[MAX_TIME_TEXT] = {};
    int len = 0;
    if (const int read = DerGetValue(data, path, text, len, MAX_TIME_TEXT); read != DER_OK)
        return read;
    TTimeFields t{};
    if (const int parsed = ParseTimeText(std::string_view(text, static_cast<std::size_t>(len)), t); parsed != DER_OK)
        return parsed;
    // The casts keep each value: the year has at most four digits and the other fields have passed
    // their range checks above.
    dateTime = DateTimeNumber(static_cast<std::uint16_t>(t.year), static_cast<std::uint16_t>(t.month),
                              static_cast<std::uint16_t>(t.day), static_cast<std::uint16_t>(t.hour),
                              static_cast<std::uint16_t>(t.minute), static_cast<std::uint16_t>(t.second),
                              static_cast<std::uint32_t>(t.millisecond));
    return DER_OK;
}
