// SPDX-License-Identifier: Apache-2.0
// Time texts to date-time numbers, and the calendar underneath.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "DerBuild.h"
#include "der/DerInternal.h"

namespace {

// One millisecond as a fraction of a day, the unit of the date-time numbers.
constexpr double MS = 1.0 / 86400000.0;
// The sentinel carries a fraction, so a failed decode can be seen to leave the output alone.
constexpr double UNCHANGED = 12345.25;

// Puts the text in one element with the given tag. 0x17 is UTCTime and 0x18 GeneralizedTime.
TBytes TimeElement(std::uint8_t tag, const std::string& text)
{
    return Tlv(tag, TBytes(text.begin(), text.end()));
}

TEST(DerGetTime, DecodesUtcAndGeneralizedTime)
{
    // Numbers count days from 1899-12-30, with the time of day as the fraction, so noon on
    // 2023-07-26 is 45133.5. The rows put two-digit year 50 in 2050 (equal to 20500101) and 51 in
    // 1951. Digits after the dot count whole milliseconds, not a decimal fraction: ".5" adds 5 ms
    // and ".123" adds 123 ms. A dot with no digits adds nothing.
    const struct {
        const char* text;
        int result;
        double dateTime;
    } cases[] = {
        {"230726120000Z", DER_OK, 45133.5},
        {"500101000000Z", DER_OK, 54789},
        {"510101000000Z", DER_OK, 18629},
        {"20500101000000Z", DER_OK, 54789},
        {"000229000000Z", DER_OK, 36585},
        {"991231235959Z", DER_OK, 36526 - 1.0 / 86400},
        {"99991231000000Z", DER_OK, 2958465},
        {"00010101000000Z", DER_OK, -693593},
        {"00000101000000Z", DER_OK, MIN_DATE_NUMBER},
        {"00000101120000Z", DER_OK, MIN_DATE_NUMBER + 0.5},
        {"230726120000.5Z", DER_OK, 45133.5 + 5 * MS},
        {"20230726120000.123Z", DER_OK, 45133.5 + 123 * MS},
        {"230726120000.Z", DER_OK, 45133.5},
        {"230726120000.999Z", DER_OK, 45133.5 + 999 * MS},
        {"230726120000.1000Z", DER_OK, 45133 + MIN_DATE_NUMBER},
        {"230726120000.99999999999999999999Z", DER_OK, 45133 + MIN_DATE_NUMBER},
        {"230229000000Z", DER_BAD_TIME, UNCHANGED},
        {"19000229000000Z", DER_BAD_TIME, UNCHANGED},
        {"230726240000Z", DER_BAD_TIME, UNCHANGED},
        {"230726236000Z", DER_BAD_TIME, UNCHANGED},
        {"230726235960Z", DER_BAD_TIME, UNCHANGED},
        {"231326000000Z", DER_BAD_TIME, UNCHANGED},
        {"230026000000Z", DER_BAD_TIME, UNCHANGED},
        {"230700000000Z", DER_BAD_TIME, UNCHANGED},
        {"230431000000Z", DER_BAD_TIME, UNCHANGED},
        {"230726120000+0300", DER_BAD_TIME, UNCHANGED},
        {"2307261200Z", DER_BAD_TIME, UNCHANGED},
        {"202307261200Z", DER_BAD_TIME, UNCHANGED},
        {"", DER_BAD_TIME, UNCHANGED},
        {"Z", DER_BAD_TIME, UNCHANGED},
        {"230726120000", DER_BAD_TIME, UNCHANGED},
        {"2307261200 0Z", DER_BAD_TIME, UNCHANGED},
        {"2307261200-1Z", DER_BAD_TIME, UNCHANGED},
        {"230726120000.1.2Z", DER_BAD_TIME, UNCHANGED},
        {"230726120000.12aZ", DER_BAD_TIME, UNCHANGED},
        {"2023072612000.0Z", DER_BAD_TIME, UNCHANGED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double dateTime = UNCHANGED;
        // Each text is decoded from a UTCTime element with the one-letter path "T".
        EXPECT_EQ(DerGetTime(TimeElement(0x17, c.text), "T", dateTime), c.result);
        EXPECT_NEAR(dateTime, c.dateTime, 1e-9);
    }
}

TEST(DerGetTime, TheLayoutNotTheTagDecidesAndThePathMustEndInT)
{
    double dateTime = UNCHANGED;
    // The text's length, not the tag, picks the layout, so a twelve-digit text in a 0x18 element
    // still decodes.
    EXPECT_EQ(DerGetTime(TimeElement(0x18, "230726120000Z"), "T", dateTime), DER_OK);
    EXPECT_DOUBLE_EQ(dateTime, 45133.5);

    const std::string longest = "20230726120000." + std::string(48, '0') + "Z";
    ASSERT_EQ(longest.size(), 64u);
    // Up to 64 characters of text decode; one more gives DER_TRUNCATED.
    EXPECT_EQ(DerGetTime(TimeElement(0x18, longest), "T", dateTime), DER_OK);
    dateTime = UNCHANGED;
    EXPECT_EQ(DerGetTime(TimeElement(0x18, "20230726120000." + std::string(49, '0') + "Z"), "T", dateTime),
              DER_TRUNCATED);

    // "StT" enters the validity SEQUENCE, skips the first time and decodes the second.
    const TBytes validity = Tlv(0x30, Cat({TimeElement(0x17, "230101000000Z"), TimeElement(0x18, "20230726120000Z")}));
    EXPECT_EQ(DerGetTime(validity, "StT", dateTime), DER_OK);
    EXPECT_DOUBLE_EQ(dateTime, 45133.5);

    dateTime = UNCHANGED;
    // Only a path ending in upper-case T is accepted. A lower-case t, another final letter or an
    // empty path gives DER_BAD_PATH, even for empty data.
    EXPECT_EQ(DerGetTime(validity, "Stt", dateTime), DER_BAD_PATH);
    EXPECT_EQ(DerGetTime(validity, "StX", dateTime), DER_BAD_PATH);
    EXPECT_EQ(DerGetTime(validity, "", dateTime), DER_BAD_PATH);
    EXPECT_EQ(DerGetTime(TBytes{}, "t", dateTime), DER_BAD_PATH);
    // This path fails as DER_MISMATCH because the SEQUENCE begins with a time, not an INTEGER.
    EXPECT_EQ(DerGetTime(validity, "SiT", dateTime), DER_MISMATCH);
}

TEST(Calendar, LeapYearsAndRanges)
{
    // Years divisible by 4 are leap years, except centuries that 400 does not divide.
    for (const int year : {4, 400, 1600, 2000, 2024})
        EXPECT_TRUE(IsLeapYear(year)) << year;
    for (const int year : {1, 100, 1900, 2023, 2100})
        EXPECT_FALSE(IsLeapYear(year)) << year;

    double value = UNCHANGED;
    EXPECT_TRUE(TryDayNumber(1899, 12, 30, value));
    EXPECT_EQ(value, 0);
    // 1900-01-01 is day 2, since day 1 is 1899-12-31.
    EXPECT_TRUE(TryDayNumber(1900, 1, 1, value));
    EXPECT_EQ(value, 2);
    // DayNumber gives MIN_DATE_NUMBER for 100-01-01 and also for every date below that
    // TryDayNumber refuses. The value therefore doubles as its failure answer.
    EXPECT_EQ(DayNumber(100, 1, 1), MIN_DATE_NUMBER);
    EXPECT_EQ(DayNumber(2024, 2, 29), 45351);
    // The refused dates are years 0 and 10000, months 0 and 13, 29 February in a common year, 31
    // April, and day 0.
    for (const auto& [y, m, d] : {std::array<std::uint16_t, 3>{0, 1, 1},
                                  {10000, 1, 1},
                                  {2023, 0, 1},
                                  {2023, 13, 1},
                                  {2023, 2, 29},
                                  {2023, 4, 31},
                                  {2023, 1, 0}}) {
        EXPECT_FALSE(TryDayNumber(y, m, d, value)) << y << "-" << m << "-" << d;
        EXPECT_EQ(DayNumber(y, m, d), MIN_DATE_NUMBER);
    }

    EXPECT_TRUE(TryDayFraction(23, 59, 59, 999, value));
    // 23:59:59.999 is the day's last millisecond, 86399999 of 86400000.
    EXPECT_DOUBLE_EQ(value, 86399999.0 / 86400000.0);
    EXPECT_FALSE(TryDayFraction(24, 0, 0, 0, value));
    EXPECT_FALSE(TryDayFraction(0, 60, 0, 0, value));
    EXPECT_FALSE(TryDayFraction(0, 0, 60, 0, value));
    EXPECT_FALSE(TryDayFraction(0, 0, 0, 1000, value));
    EXPECT_EQ(DayFraction(0, 0, 0, 1000), MIN_DATE_NUMBER);
    // 18:00 adds 0.75 to the day number 45133.
    EXPECT_DOUBLE_EQ(DateTimeNumber(2023, 7, 26, 18, 0, 0, 0), 45133.75);
}

TEST(ReadDigits, DecimalValueOrMinusOne)
{
    // Empty text reads as 0. A value past the int range saturates at 2147483647. Any non-digit,
    // including a sign or a space, gives -1.
    EXPECT_EQ(ReadDigits(""), 0);
    EXPECT_EQ(ReadDigits("007"), 7);
    EXPECT_EQ(ReadDigits("2147483647"), 2147483647);
    EXPECT_EQ(ReadDigits("99999999999999999999"), 2147483647);
    EXPECT_EQ(ReadDigits("1a"), -1);
    EXPECT_EQ(ReadDigits("-1"), -1);
    EXPECT_EQ(ReadDigits(" 1"), -1);
}

}  // namespace
