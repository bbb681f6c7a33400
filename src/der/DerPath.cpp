// SPDX-License-Identifier: Apache-2.0
// The path interpreter: runs the letters of a path over the data, one move at a time.
#include <array>
#include <climits>

#include "der/DerInternal.h"

namespace {

// Paths longer than this are refused as DER_BAD_PATH before the cut at ';', so text after a ';'
// still counts toward the limit.
constexpr std::size_t MAX_PATH_LENGTH = 254;

// What each character of a path may be, looked up once per item.
enum : std::uint8_t { TAKES_NUMBER = 1, TAKES_EQUALS = 2, SELECTS = 4, SKIPS = 8, FINDS = 16 };

// Built at compile time, and a letter may have several kinds: 'G' selects a bit string alone but
// enters it as "G=", and 'Y' takes a number and selects.
constexpr std::array<std::uint8_t, 256> LETTER_KINDS = [] {
    std::array<std::uint8_t, 256> kinds{};
    const auto mark = [&kinds](std::string_view letters, std::uint8_t kind) {
        for (const char letter : letters)
            kinds[static_cast<unsigned char>(letter)] |= kind;
    };
    mark("AEFYexy", TAKES_NUMBER);
    mark("EFGMQSU", TAKES_EQUALS);
    mark("ABCDGIJMNQRTXYZ", SELECTS);
    mark("bcdegimnqrstuxyz", SKIPS);
    mark("afj", FINDS);
    return kinds;
}();

bool Is(char letter, std::uint8_t kind)
{
    return (LETTER_KINDS[static_cast<unsigned char>(letter)] & kind) != 0;
}

// The letter an item enters as: S, U, E, F or an enter mode; 0 when it does not enter.
char EnterLetter(char letter, bool withEquals)
{
    switch (letter) {
    case 'S':
    case 'U':
    case 'E':
    case 'F': return letter;
    case 'G': return withEquals ? DER_ENTER_BIT_STRING : 0;
    case 'Q': return withEquals ? DER_ENTER_OCTET_STRING : 0;
    case 'M': return withEquals ? DER_ENTER_BIT_OR_OCTET : 0;
    default: return 0;
    }
}

}  // namespace

bool DerReadPathNumber(std::string_view path, std::size_t& place, int& number)
{
    // Digits build up in a 64-bit value, so the INT_MAX test comes before any overflow:
    // "2147483648" fails, while "12x" yields 12 and leaves place on the x.
    number = -1;
    long long value = 0;
    const std::size_t start = place;
    for (; place < path.size() && path[place] >= '0' && path[place] <= '9'; ++place) {
        value = value * 10 + (path[place] - '0');
        if (value > INT_MAX)
            return false;
    }
    if (place > start)
        number = static_cast<int>(value);
    return true;
}

int DerLocate(const TBytes& data, std::string_view path, int& pos, int& len)
{
    pos = -1;
    len = 0;
    if (path.size() > MAX_PATH_LENGTH)
        return DER_BAD_PATH;
    // Only the text before the first ';' is walked.
    path = path.substr(0, path.find(';'));

    const TDerData view = DerView(data);
    int cursor = 0;
    int end = view.size;
    bool optional = false;
    int result = DER_OK;
    // Each item is a letter, then a number if the letter takes one, then '=' if it takes one; an
    // '=' after any other letter is read as the next item's letter and refused.
    for (std::size_t place = 0; place < path.size() && result == DER_OK;) {
        // An item met with the walk already at the end of its range stops it with DER_END, even an
        // 'o' or a space.
        if (cursor >= end)
            return DER_END;
        const char letter = path[place++];
        int number = -1;
        if (Is(letter, TAKES_NUMBER) && !DerReadPathNumber(path, place, number))
            return DER_BAD_PATH;
        const bool withEquals = Is(letter, TAKES_EQUALS) && place < path.size() && path[place] == '=';
        if (withEquals)
            ++place;
        const bool last = place == path.size();

        if (const char enter = EnterLetter(letter, withEquals)) {
            result = DerEnterElement(view, cursor, end, enter, number);
            if (result == DER_OK && last) {
                pos = cursor;
                len = end - cursor;
            }
        } else if (Is(letter, SELECTS) || (Is(letter, SKIPS) && last)) {
            result = DerSelectElement(view, cursor, letter, number, pos, len);
        } else if (Is(letter, SKIPS)) {
            result = DerSkipElement(view, cursor, end, letter, number, optional);
        } else if (Is(letter, FINDS)) {
            result = DerFindByOid(view, cursor, letter, path, place, end);
        } else if (letter == 'o') {
            // 'o' marks only the next item optional: continue bypasses the reset below, while a
            // space between the two clears the flag.
            optional = true;
            continue;
        } else if (letter != ' ') {
            return DER_BAD_PATH;
        }
        optional = false;
    }
    return result;
}
