// SPDX-License-Identifier: Apache-2.0
// The element reader: headers, lengths, and the skip, enter and select moves.
#include <climits>
#include <cstring>

#include "der/DerInternal.h"

namespace {

// Unsupported is a length form above 0x84, Broken an indefinite length whose end marker is not 00
// 00, and PastEnd anything reaching past the data or nesting too deep.
enum class TLengthRead { Ok, Unsupported, Broken, PastEnd };

// fieldSize counts the bytes of the length field itself; for an indefinite length it stays 1, and
// contents then includes the two-byte end-of-contents marker.
struct TLengthField {
    int fieldSize = 1;
    int contents = 0;
};

TLengthRead ReadLengthField(TDerData data, int at, int depth, TLengthField& field);

// Walks the elements of an indefinite-length contents up to the end-of-contents marker. A
// nested element that cannot be measured fails the whole measurement at once: walking on
// into its contents would measure the same bytes again at every level.
TLengthRead MeasureIndefinite(TDerData data, int start, int depth, int& contents)
{
    if (depth >= DER_MAX_INDEFINITE_DEPTH)
        return TLengthRead::PastEnd;
    int at = start;
    for (;;) {
        if (at >= data.size)
            return TLengthRead::PastEnd;
        // A zero tag byte starts the end-of-contents marker. Example: for 30 80 02 01 05 00 00 the
        // walk starts on the 02, steps 3 bytes to the 00 00 and reports contents 5.
        if (data.bytes[at] == 0) {
            if (at + 1 >= data.size)
                return TLengthRead::PastEnd;
            if (data.bytes[at + 1] != 0)
                return TLengthRead::Broken;
            contents = at + 2 - start;
            return TLengthRead::Ok;
        }
        TLengthField nested;
        switch (ReadLengthField(data, at + 1, depth + 1, nested)) {
        // Steps over the nested tag byte, its length field and its contents; a nested indefinite
        // length has already been measured recursively.
        case TLengthRead::Ok: at += 1 + nested.fieldSize + nested.contents; break;
        case TLengthRead::PastEnd: return TLengthRead::PastEnd;
        default: return TLengthRead::Broken;
        }
    }
}

// The length field at `at`; every length it accepts keeps the contents inside the data.
TLengthRead ReadLengthField(TDerData data, int at, int depth, TLengthField& field)
{
    if (at < 0 || at >= data.size)
        return TLengthRead::PastEnd;
    const std::uint8_t first = data.bytes[at];
    // Reset first, so every Unsupported or failed read leaves fieldSize 1 and contents 0, which
    // DerReadLength steps over as a one-byte empty length.
    field = {};
    if (first == 0x80) {
        const TLengthRead read = MeasureIndefinite(data, at + 1, depth, field.contents);
        if (read != TLengthRead::Ok)
            field.contents = 0;
        return read;
    }
    if (first > 0x84)
        return TLengthRead::Unsupported;
    if (first < 0x80) {
        field.contents = first;
    } else {
        // Long form: 0x81 to 0x84 give 1 to 4 big-endian length bytes; e.g. 82 01 2C reads 300
        // with fieldSize 3.
        const int count = first - 0x80;
        if (count > data.size - at - 1)
            return TLengthRead::PastEnd;
        std::uint32_t value = 0;
        for (int i = 1; i <= count; ++i)
            value = value << 8 | data.bytes[at + i];
        // Only a four-byte length can exceed INT_MAX; it reads as past the end.
        if (value > INT_MAX)
            return TLengthRead::PastEnd;
        field.fieldSize = 1 + count;
        field.contents = static_cast<int>(value);
    }
    // Written as a subtraction so the test cannot overflow; e.g. 300 contents after a 3-byte field
    // at 1 need a data size of at least 304.
    if (field.contents > data.size - at - field.fieldSize)
        return TLengthRead::PastEnd;
    return TLengthRead::Ok;
}

bool IsCharacterString(std::uint8_t tag)
{
    switch (tag) {
    case 0x0C:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x19:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x1E: return true;
    default: return false;
    }
}

bool IsTagged(std::uint8_t tag)
{
    // Any class bit set (application, context-specific or private) counts as tagged; untagged
    // universal types have both bits clear.
    return (tag & 0xC0) != 0;
}
bool IsConstructed(std::uint8_t tag)
{
    return (tag & 0x20) != 0;
}
int TagNumber(std::uint8_t tag)
{
    return tag & 0x1F;
}
bool IsLower(char letter)
{
    return letter >= 'a' && letter <= 'z';
}

// Looks through the fields from cursor up to end for the tagged field [number] (the first
// tagged field when number < 0). On a match the cursor stands on the field's contents.
int FindTaggedField(TDerData data, int& cursor, int end, int number, int& contents, std::uint8_t& tag)
{
    for (;;) {
        if (cursor >= end || cursor >= data.size)
            return DER_MISMATCH;
        tag = data.bytes[cursor];
        // The search stops at the first untagged field, so tagged fields after it are never
        // reached.
        if (!IsTagged(tag))
            return DER_MISMATCH;
        int next = cursor + 1;
        const int len = DerReadLength(data, next);
        if (len < 0)
            return DER_END;
        if (number < 0 || TagNumber(tag) == number) {
            cursor = next;
            contents = len;
            return DER_OK;
        }
        // A field that does not match is passed whole: tag, length field and contents.
        cursor = next + len;
    }
}

}  // namespace

TDerData DerView(const TBytes& data)
{
    // A buffer longer than INT_MAX is viewed as its first INT_MAX bytes.
    return {data.data(), data.size() > INT_MAX ? INT_MAX : static_cast<int>(data.size())};
}

bool DerTagMatches(char letter, int number, std::uint8_t tag)
{
    // Lower- and upper-case letters test alike except q and Q: only Q also accepts the constructed
    // form 0x24. A needs a number, and J, x and X accept any tag.
    switch (letter) {
    case 'b':
    case 'B': return tag == 0x01;
    case 'c':
    case 'C': return IsCharacterString(tag);
    case 'd':
    case 'D': return tag == 0x06;
    case 'e':
    case 'E': return IsTagged(tag) && IsConstructed(tag) && (number < 0 || TagNumber(tag) == number);
    case 'g':
    case 'G':
    case DER_ENTER_BIT_STRING: return tag == 0x03;
    case 'i':
    case 'I': return tag == 0x02;
    case 'm':
    case 'M':
    case DER_ENTER_BIT_OR_OCTET: return tag == 0x03 || tag == 0x04;
    case 'n':
    case 'N': return tag == 0x05;
    case 'q':
    case DER_ENTER_OCTET_STRING: return tag == 0x04;
    case 'Q': return tag == 0x04 || tag == 0x24;
    case 'r':
    case 'R': return tag == 0x09;
    case 's':
    case 'S':
    case 'F': return tag == 0x30;
    case 't':
    case 'T': return tag == 0x17 || tag == 0x18;
    case 'u':
    case 'U': return tag == 0x31;
    case 'x':
    case 'X':
    case 'J': return true;
    case 'y':
    case 'Y': return IsTagged(tag) && number >= 0 && TagNumber(tag) == number;
    case 'z':
    case 'Z': return tag == 0x0A;
    case 'A': return tag == 0x30 && number >= 0;
    default: return false;
    }
}

int DerReadLength(TDerData data, int& cursor)
{
    TLengthField field;
    // Only PastEnd fails here; unsupported and broken forms step over their one byte and report
    // empty contents.
    if (ReadLengthField(data, cursor, 0, field) == TLengthRead::PastEnd)
        return DER_END;
    cursor += field.fieldSize;
    return field.contents;
}

int DerElementSize(TDerData data, int pos)
{
    if (pos < 0 || pos >= data.size)
        return DER_END;
    TLengthField field;
    switch (ReadLengthField(data, pos + 1, 0, field)) {
    case TLengthRead::PastEnd: return DER_END;
    case TLengthRead::Unsupported: return 0;
    // Broken counts here too: a broken indefinite length measures 2, its tag byte and the 0x80
    // byte.
    default: return 1 + field.fieldSize + field.contents;
    }
}

int DerSkipElement(TDerData data, int& cursor, int end, char letter, int number, bool optional)
{
    // x with a positive number repeats, so "x3" passes three elements of any type; every other
    // letter moves once.
    for (int repeat = letter == 'x' && number > 0 ? number : 1; repeat > 0; --repeat) {
        if (cursor >= end || cursor >= data.size)
            return DER_END;
        if (!DerTagMatches(letter, number, data.bytes[cursor]))
            return optional ? DER_OK : DER_MISMATCH;
        int next = cursor + 1;
        const int len = DerReadLength(data, next);
        if (len < 0)
            return DER_END;
        cursor = next + len;
    }
    return DER_OK;
}

int DerEnterElement(TDerData data, int& cursor, int& end, char letter, int number)
{
    if (cursor >= end || cursor >= data.size)
        return DER_END;
    const std::uint8_t tag = data.bytes[cursor];
    if (!DerTagMatches(letter, number, tag))
        return DER_MISMATCH;
    int next = cursor + 1;
    const int len = DerReadLength(data, next);
    if (len < 0)
        return DER_END;
    cursor = next;
    end = next + len;
    // Entering a non-empty bit string skips its unused-bits byte so the cursor lands on the bits
    // themselves.
    if (tag == 0x03 && len > 0)
        ++cursor;  // the count of unused bits
    if (letter != 'F')
        return DER_OK;
    // The search reads the first field's tag even when the contents are empty (an unsupported
    // length form reads as 0); at the data's end there is none to read.
    if (cursor >= data.size)
        return DER_END;
    int contents = 0;
    std::uint8_t fieldTag = 0;
    // On a match the cursor stands on the field's contents and end narrows to them, so the next
    // letter reads inside that tagged field.
    const int found = FindTaggedField(data, cursor, end, number, contents, fieldTag);
    if (found == DER_OK)
        end = cursor + contents;
    return found;
}

int DerSelectElement(TDerData data, int& cursor, char letter, int number, int& pos, int& len)
{
    pos = -1;
    if (cursor < 0 || cursor >= data.size)
        return DER_END;
    // J and lower-case letters report tag, length field and contents; upper-case letters report
    // the contents only.
    const bool wholeElement = letter == 'J' || IsLower(letter);
    const std::uint8_t tag = data.bytes[cursor];
    // Lower-case letters are tested as their upper-case form, so 'q' here also accepts the
    // constructed 0x24.
    if (!DerTagMatches(IsLower(letter) ? static_cast<char>(letter - 'a' + 'A') : letter, number, tag))
        return DER_SELECT_MISMATCH;
    const int tagPos = cursor;
    int next = cursor + 1;
    int contents = DerReadLength(data, next);
    if (contents < 0)
        return DER_END;
    cursor = next;
    if (wholeElement) {
        pos = tagPos;
        len = next - tagPos + contents;
        return DER_OK;
    }
    if (tag == 0x03 && contents > 0) {
        ++cursor;
        --contents;
    }
    std::uint8_t selectedTag = tag;
    if (letter == 'A') {
        // For A, the sequence's contents are searched for the tagged field with that number, and
        // that field's contents are reported.
        const int found = FindTaggedField(data, cursor, cursor + contents, number, contents, selectedTag);
        if (found != DER_OK)
            return found;
    }
    pos = cursor;
    len = contents;
    cursor += contents;
    // A constructed Q or Y holds a run of segments rather than the value itself; DER_SEGMENTED
    // tells the caller to join them with DerGatherSegments.
    return IsConstructed(selectedTag) && (letter == 'Q' || letter == 'Y') ? DER_SEGMENTED : DER_OK;
}

int DerGatherSegments(TDerData data, int pos, int len, std::uint8_t* dest)
{
    int total = 0;
    // Each segment's header counts against len. Example: 04 02 AA BB 04 01 CC with len 7 leaves 3
    // after the first segment and 0 after the second, returning 3.
    for (int remaining = len, at = pos; remaining > 0;) {
        if (at < 0 || at >= data.size)
            return DER_END;
        int next = at + 1;
        const int contents = DerReadLength(data, next);
        if (contents < 0)
            return DER_END;
        if (dest && contents > 0)
            std::memcpy(dest + total, data.bytes + next, static_cast<std::size_t>(contents));
        total += contents;
        remaining -= next - at + contents;
        at = next + contents;
    }
    return total;
}
