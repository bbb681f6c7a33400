// SPDX-License-Identifier: Apache-2.0
// Day numbers counted from 1899-12-30 in the proleptic Gregorian calendar.
#include "der/DerInternal.h"

namespace {

constexpr std::uint8_t DAYS_IN_MONTH[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

}  // namespace

bool IsLeapYear(int year)
{
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    // Row 0 holds common years, row 1 leap years; month must be 1 to 12, which TryDayNumber checks
    // before calling.
    return DAYS_IN_MONTH[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryDayNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day, double& dayNumber)
{
    // day is checked against the month's real length, so 29 February passes only in leap years.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    int dayOfYear = day;
    for (int m = 1; m < month; ++m)
        dayOfYear += DaysInMonth(year, m);
    const int y = year - 1;
    // Counts days from 0001-01-01, then shifts: 1899-12-30 gives 693594 - 693594 = 0, and
    // 1970-01-01 gives 719163 - 693594 = 25569.
    dayNumber = y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - 693594;
    return true;
}

bool TryDayFraction(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint32_t millisecond,
                    double& fraction)
{
    // No leap second is accepted: second 60 is refused.
    if (hour >= 24 || minute >= 60 || second >= 60 || millisecond >= 1000)
        return false;
    // 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    fraction = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
    return true;
}

double DayNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day)
{
    double dayNumber = 0;
    // An invalid date yields MIN_DATE_NUMBER in place of a day number.
    return TryDayNumber(year, month, day, dayNumber) ? dayNumber : MIN_DATE_NUMBER;
}

double DayFraction(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint32_t millisecond)
{
    double fraction = 0;
    return TryDayFraction(hour, minute, second, millisecond, fraction) ? fraction : MIN_DATE_NUMBER;
}

double DateTimeNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                      std::uint16_t minute, std::uint16_t second, std::uint32_t millisecond)
{
    // Each part is converted on its own, so an invalid part contributes MIN_DATE_NUMBER to the
    // sum.
    return DayNumber(year, month, day) + DayFraction(hour, minute, second, millisecond);
}
