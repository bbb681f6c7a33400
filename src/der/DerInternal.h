// SPDX-License-Identifier: Apache-2.0
#pragma once
// The moves behind the path letters, the time fields and the calendar. DerCodec.h is the
// interface for the rest of the program; this header is shared by the codec's own files
// and its tests.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "der/DerCodec.h"

// The bytes a walk may read: never more than a signed 32-bit length can address.
struct TDerData {
    const std::uint8_t* bytes;
    int size;
};

TDerData DerView(const TBytes& data);

// Indefinite lengths nest at most this deep; a deeper element reads as unsupported and the
// walk ends with DER_END, so that no input can exhaust the stack.
constexpr int DER_MAX_INDEFINITE_DEPTH = 64;

// Enter modes of the letters G=, Q= and M=, passed where an enter letter is expected.
constexpr char DER_ENTER_BIT_STRING = 1, DER_ENTER_OCTET_STRING = 2, DER_ENTER_BIT_OR_OCTET = 3;

// True when the tag byte passes the test of the letter (or enter mode) with its number.
bool DerTagMatches(char letter, int number, std::uint8_t tag);

// Reads the length field at cursor and steps over it (for the indefinite form, over the 0x80
// byte only). Returns the contents length: 0 for the unsupported forms 0x85-0xFF and for an
// indefinite length without a proper end-of-contents marker; DER_END, cursor unmoved, when
// the field or the contents reach past the end of the data.
[[nodiscard]] int DerReadLength(TDerData data, int& cursor);

// Whole size of the element whose tag byte is at pos: 0 for an unsupported length form,
// DER_END when it reaches past the end of the data.
[[nodiscard]] int DerElementSize(TDerData data, int pos);

// Moves cursor past one element of the letter's type (past number elements for x).
[[nodiscard]] int DerSkipElement(TDerData data, int& cursor, int end, char letter, int number, bool optional);

// Moves cursor into the contents of the element at it and sets end to their end.
// Letters S, U, E, F and the three enter modes.
[[nodiscard]] int DerEnterElement(TDerData data, int& cursor, int& end, char letter, int number);

// Reports the element at cursor: whole (J, lower-case letters) or its contents.
[[nodiscard]] int DerSelectElement(TDerData data, int& cursor, char letter, int number, int& pos, int& len);

// Contents bytes of the segments filling len bytes at pos, copied to dest when given.
// DER_END when a segment reaches past the end of the data.
[[nodiscard]] int DerGatherSegments(TDerData data, int pos, int len, std::uint8_t* dest);

// Reads the decimal number at place in a path: -1 when no digit stands there, false when it
// does not fit a signed 32-bit integer.
bool DerReadPathNumber(std::string_view path, std::size_t& place, int& number);

// Finds, in the list at cursor, the item whose OBJECT IDENTIFIER is the OID written in the
// path at place (letters a, f, j); place is advanced past the OID text.
[[nodiscard]] int DerFindByOid(TDerData data, int& cursor, char letter, std::string_view path, std::size_t& place,
                               int& end);

// Contents bytes of the OBJECT IDENTIFIER written as dotted text; -1 for malformed text.
constexpr int DER_MAX_OID_BYTES = 128;
[[nodiscard]] int DerEncodeOidText(std::string_view text, std::uint8_t (&oid)[DER_MAX_OID_BYTES]);

// Days since 1899-12-30 of 0100-01-01: stands in for a date or time that is out of range.
constexpr double MIN_DATE_NUMBER = -657434.0;

// Decimal value of the text, 0 when empty, -1 when any character is not a digit; a value
// too large for 32 bits reads as the largest one.
std::int32_t ReadDigits(std::string_view text);
bool IsLeapYear(int year);
// Days of the month (1-12) in that year.
int DaysInMonth(int year, int month);
bool TryDayNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day, double& dayNumber);
bool TryDayFraction(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint32_t millisecond,
                    double& fraction);
double DayNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day);
double DayFraction(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint32_t millisecond);
double DateTimeNumber(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                      std::uint16_t minute, std::uint16_t second, std::uint32_t millisecond);
