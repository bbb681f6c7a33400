// SPDX-License-Identifier: Apache-2.0
// The find letters: look up the item of a list that carries a given OBJECT IDENTIFIER.
#include <cstring>

#include "der/DerInternal.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void SkipSpaces(std::string_view path, std::size_t& place)
{
    while (place < path.size() && path[place] == ' ')
        ++place;
}

// Appends one subidentifier, base 128, most significant group first.
bool PutSubidentifier(std::uint64_t value, std::uint8_t (&oid)[DER_MAX_OID_BYTES], int& count)
{
    int groups = 1;
    for (std::uint64_t rest = value >> 7; rest != 0; rest >>= 7)
        ++groups;
    if (count + groups > DER_MAX_OID_BYTES)
        return false;
    for (int g = groups - 1; g >= 0; --g) {
        const auto group = static_cast<std::uint8_t>((value >> (7 * g)) & 0x7F);
        oid[count++] = g > 0 ? group | 0x80 : group;
    }
    return true;
}

// The tag number of j: the digits up to the ':', -1 when there are none.
bool ReadListTag(std::string_view path, std::size_t& place, int& number)
{
    return DerReadPathNumber(path, place, number) && place < path.size() && path[place] == ':';
}

// True when the element at cursor, inside the item's contents, is the OBJECT IDENTIFIER.
// Leaves the cursor after it on a match. DER_END is reported through the result.
int MatchOid(TDerData data, int& cursor, int itemContentsEnd, const std::uint8_t* oid, int oidLen, bool& matched)
{
    matched = false;
    if (cursor >= itemContentsEnd || data.bytes[cursor] != 0x06)
        return DER_OK;
    int next = cursor + 1;
    const int len = DerReadLength(data, next);
    if (len < 0)
        return DER_END;
    if (len == oidLen && std::memcmp(data.bytes + next, oid, static_cast<std::size_t>(len)) == 0) {
        matched = true;
        cursor = next + len;
    }
    return DER_OK;
}

}  // namespace

int DerEncodeOidText(std::string_view text, std::uint8_t (&oid)[DER_MAX_OID_BYTES])
{
    int count = 0;
    std::size_t place = 0;
    std::uint64_t firstArc = 0;
    const bool combineFirstTwo = !text.empty() && text[0] != '.';
    if (combineFirstTwo) {
        if (!IsDigit(text[0]) || text.size() < 2 || text[1] != '.')
            return -1;
        firstArc = static_cast<std::uint64_t>(text[0] - '0');
        place = 2;
    } else {
        // No first arc: every arc stands alone behind a zero subidentifier.
        if (text.empty() || !PutSubidentifier(0, oid, count))
            return -1;
        place = 1;
    }
    for (bool firstOfText = true;; firstOfText = false) {
        std::uint64_t arc = 0;
        const std::size_t start = place;
        for (; place < text.size() && IsDigit(text[place]); ++place) {
            arc = arc * 10 + static_cast<std::uint64_t>(text[place] - '0');
            if (arc > 0x7FFFFFFF)
                return -1;
        }
        if (place == start)
            return -1;
        if (firstOfText && combineFirstTwo)
            arc += firstArc * 40;
        if (!PutSubidentifier(arc, oid, count))
            return -1;
        if (place == text.size())
            return count;
        if (text[place] != '.')
            return -1;
        ++place;
    }
}

int DerFindByOid(TDerData data, int& cursor, char letter, std::string_view path, std::size_t& place, int& end)
{
    SkipSpaces(path, place);
    int listTag = -1;
    if (letter == 'j' && !ReadListTag(path, place, listTag))
        return DER_BAD_PATH;
    if (place < path.size() && path[place] == ':')
        ++place;
    SkipSpaces(path, place);
    const std::size_t oidStart = place;
    while (place < path.size() && (IsDigit(path[place]) || path[place] == '.'))
        ++place;
    std::uint8_t oid[DER_MAX_OID_BYTES];
    const int oidLen = DerEncodeOidText(path.substr(oidStart, place - oidStart), oid);
    if (oidLen < 0)
        return DER_BAD_PATH;

    const char list = letter == 'a' ? 'U' : letter == 'f' ? 'S' : 'E';
    if (const int entered = DerEnterElement(data, cursor, end, list, listTag); entered != DER_OK)
        return entered;
    if (cursor >= end)
        return DER_MISMATCH;
    const bool setItems = data.bytes[cursor] == 0x31;
    while (cursor < end) {
        int itemEnd = end;
        if (const int entered = DerEnterElement(data, cursor, itemEnd, setItems ? 'U' : 'S', -1); entered != DER_OK)
            return entered;
        int contentsEnd = itemEnd;
        if (setItems) {
            // Only the first member of each SET is looked at.
            if (cursor >= itemEnd)
                return DER_MISMATCH;
            if (const int entered = DerEnterElement(data, cursor, contentsEnd, 'S', -1); entered != DER_OK)
                return entered;
        }
        bool matched = false;
        if (const int read = MatchOid(data, cursor, contentsEnd, oid, oidLen, matched); read != DER_OK)
            return read;
        if (matched) {
            end = itemEnd;
            return DER_OK;
        }
        cursor = itemEnd;
    }
    return DER_MISMATCH;
}
