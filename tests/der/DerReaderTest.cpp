// SPDX-License-Identifier: Apache-2.0
// The element reader: lengths, element sizes and the skip, enter, select and gather moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DerBuild.h"
#include "der/DerInternal.h"

namespace {

// One row per length field. The bytes start at the length byte, so a cursor of 1 means only the
// initial byte was used. The long form "82 01 00" reads 0x0100 = 256 and leaves the cursor at 3.
struct TLengthCase {
    const char* name;
    TBytes field;  // the length field and what follows it
    // For the indefinite form the length covers the contents together with their end marker. "80
    // 02 01 05 00 00" gives 5: the three-byte element plus "00 00".
    int length;    // contents length or DER_END
    int cursor;    // cursor afterwards (unchanged on DER_END)
};

TEST(DerReadLength, ReadsEveryFormAndStopsAtTheEndOfTheData)
{
    // The rows fall into three groups. Readable lengths leave the cursor after the field. Forms
    // read as 0, such as an unsupported first byte or an indefinite body whose marker fails (even
    // one level down), still use one byte. In the DER_END rows the data cannot hold the field or
    // its contents, and the cursor stays at 0.
    const std::vector<TLengthCase> cases = {
        {"short", Cat({Hex("05"), Fill(5)}), 5, 1},
        {"short zero", Hex("00"), 0, 1},
        {"long one byte", Cat({Hex("81 80"), Fill(128)}), 128, 2},
        {"long two bytes", Cat({Hex("82 01 00"), Fill(256)}), 256, 3},
        {"long four bytes, not minimal", Cat({Hex("84 00 00 01 00"), Fill(256)}), 256, 5},
        {"unsupported 0x85", Cat({Hex("85 00 00 00 00 01"), Fill(4)}), 0, 1},
        {"unsupported 0xFF", Hex("FF"), 0, 1},
        {"indefinite", Hex("80 02 01 05 00 00"), 5, 1},
        {"indefinite, empty", Hex("80 00 00"), 2, 1},
        {"indefinite nested", Hex("80 30 80 02 01 05 00 00 00 00"), 9, 1},
        {"indefinite, broken marker", Hex("80 02 01 05 00 01"), 0, 1},
        {"indefinite, nested broken marker fails the whole", Hex("80 30 80 00 01 00 00 00 00"), 0, 1},
        {"indefinite, nested unsupported length", Hex("80 30 85 00 00"), 0, 1},
        {"no length byte", Hex(""), DER_END, 0},
        {"short, contents past the data", Hex("05 01 02"), DER_END, 0},
        {"long, length bytes missing", Hex("82 01"), DER_END, 0},
        {"long, contents past the data", Cat({Hex("82 01 00"), Fill(255)}), DER_END, 0},
        {"length 2^31", Hex("84 80 00 00 00"), DER_END, 0},
        {"length 2^32-1", Hex("84 FF FF FF FF"), DER_END, 0},
        {"indefinite without marker", Hex("80 02 01 05"), DER_END, 0},
        {"indefinite, data ends inside marker", Hex("80 02 01 05 00"), DER_END, 0},
        {"indefinite, nested element past the data", Hex("80 04 05 01"), DER_END, 0},
    };
    for (const TLengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts at cursor 0, so the expected cursor is also the number of bytes the
        // field took.
        int cursor = 0;
        EXPECT_EQ(DerReadLength(DerView(c.field), cursor), c.length);
        EXPECT_EQ(cursor, c.cursor);
    }
}

TEST(DerElementSize, CountsHeaderAndContents)
{
    // An element's size is its header plus its contents. "30 82 01 00" with 256 bytes gives 4 +
    // 256 = 260. The indefinite "30 80 02 01 05 00 00" gives 2 + 5 = 7, because its length already
    // counts the end marker.
    const struct {
        const char* name;
        TBytes element;
        int size;
    } cases[] = {
        {"short", Hex("02 01 05"), 3},
        {"long", Cat({Hex("30 82 01 00"), Fill(256)}), 260},
        {"indefinite", Hex("30 80 02 01 05 00 00"), 7},
        {"indefinite with broken marker reads as empty", Hex("30 80 02 01 05 00 01"), 2},
        {"unsupported length form", Hex("30 85"), 0},
        {"past the data", Hex("30 05 02 01"), DER_END},
        {"tag only", Hex("30"), DER_END},
    };
    // A marker that fails is read as length 0, which leaves only the two header bytes. The
    // unsupported form answers 0 for the whole element. The tag-only and short rows pass DER_END
    // through.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DerElementSize(DerView(c.element), 0), c.size);
    }
}

TEST(DerElementSize, BoundsTheNestingOfIndefiniteLengths)
{
    // nested writes depth openings "30 80" and then depth end markers "00 00", four bytes per
    // level. At DER_MAX_INDEFINITE_DEPTH the size is therefore 4 times that depth.
    const auto nested = [](int depth) {
        TBytes out;
        for (int i = 0; i < depth; ++i)
            out.insert(out.end(), {0x30, 0x80});
        for (int i = 0; i < depth; ++i)
            out.insert(out.end(), {0x00, 0x00});
        return out;
    };
    EXPECT_EQ(DerElementSize(DerView(nested(DER_MAX_INDEFINITE_DEPTH)), 0), 4 * DER_MAX_INDEFINITE_DEPTH);
    // One level beyond the bound gets DER_END, the same answer as data that ends too soon, instead
    // of a size.
    EXPECT_EQ(DerElementSize(DerView(nested(DER_MAX_INDEFINITE_DEPTH + 1)), 0), DER_END);
}

TEST(DerSkipElement, TestsTagsAndHonoursTheOptionalFlag)
{
    // letter and number name the expected tag. When the tag differs, optional turns the mismatch
    // into DER_OK and leaves the cursor where it was. Without optional the answer is DER_MISMATCH.
    // 'e' needs the constructed bit, and 'y' needs a number and a class other than universal.
    const struct {
        const char* name;
        TBytes data;
        char letter;
        int number;
        bool optional;
        int result;
        // With 'x' the number is a count. "02 01 05", "05 00" and "04 00" take 3 + 2 + 2 = 7
        // bytes. A count of 0 still skips one element. When the data runs out, the cursor keeps
        // the two elements already passed (5) and the result is DER_END.
        int cursor;
    } cases[] = {
        {"matching INTEGER", Hex("02 01 05 05 00"), 'i', -1, false, DER_OK, 3},
        {"optional, tag differs: stays", Hex("30 00"), 'i', -1, true, DER_OK, 0},
        {"not optional, tag differs", Hex("30 00"), 'i', -1, false, DER_MISMATCH, 0},
        {"indefinite lands after the marker", Hex("30 80 02 01 05 00 00 05 00"), 's', -1, false, DER_OK, 7},
        {"x3 over three elements", Hex("02 01 05 05 00 04 00 01 01 FF"), 'x', 3, false, DER_OK, 7},
        {"x3 runs past the end", Hex("02 01 05 05 00"), 'x', 3, false, DER_END, 5},
        {"x0 skips one", Hex("02 01 05 05 00"), 'x', 0, false, DER_OK, 3},
        {"e0 on version field", Hex("A0 03 02 01 02 02 01 01"), 'e', 0, false, DER_OK, 5},
        {"e1 on [0]", Hex("A0 03 02 01 02"), 'e', 1, true, DER_OK, 0},
        {"e needs the constructed bit", Hex("80 01 05"), 'e', -1, false, DER_MISMATCH, 0},
        {"y1 on primitive [1]", Hex("81 01 05 02 01 01"), 'y', 1, false, DER_OK, 3},
        {"y without number never matches", Hex("81 01 05"), 'y', -1, false, DER_MISMATCH, 0},
        {"y rejects universal class", Hex("01 01 05"), 'y', 1, false, DER_MISMATCH, 0},
        {"length past the data", Hex("30 05 02 01"), 's', -1, false, DER_END, 0},
        {"empty data", Hex(""), 's', -1, false, DER_END, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int cursor = 0;
        // The whole data size is passed as the third argument, so the end of the data is the only
        // limit in these rows.
        EXPECT_EQ(
            DerSkipElement(DerView(c.data), cursor, static_cast<int>(c.data.size()), c.letter, c.number, c.optional),
            c.result);
        EXPECT_EQ(cursor, c.cursor);
    }
}

TEST(DerEnterElement, MovesIntoContentsAndSetsTheEndBound)
{
    // On success the cursor moves to the contents and end narrows to the element's end. On failure
    // the cursor stays at 0 and end at the data's end, except with 'F', which has already entered
    // the SEQUENCE before it fails.
    const struct {
        const char* name;
        TBytes data;
        char letter;
        int number;
        // The DER_ENTER_* modes take the letter's place. The BIT STRING modes land one byte into
        // the contents, after the unused-bits byte ("03 03 00 AB CD": cursor 3, end 5). An empty
        // BIT STRING has no such byte to step over and stays at 2.
        int result;
        int cursor;
        int end;  // -1: the end of the data, unchanged
    } cases[] = {
        {"SEQUENCE", Hex("30 03 02 01 05 05 00"), 'S', -1, DER_OK, 2, 5},
        {"SET", Hex("31 00"), 'U', -1, DER_OK, 2, 2},
        {"SEQUENCE expected, SET found", Hex("31 00"), 'S', -1, DER_MISMATCH, 0, -1},
        {"BIT STRING mode 1 steps over unused bits", Hex("03 03 00 AB CD"), DER_ENTER_BIT_STRING, -1, DER_OK, 3, 5},
        {"empty BIT STRING", Hex("03 00 05 00"), DER_ENTER_BIT_STRING, -1, DER_OK, 2, 2},
        {"OCTET STRING mode 2", Hex("04 02 AA BB"), DER_ENTER_OCTET_STRING, -1, DER_OK, 2, 4},
        {"mode 2 takes no constructed OCTET STRING", Hex("24 04 04 02 AA BB"), DER_ENTER_OCTET_STRING, -1, DER_MISMATCH,
         0, -1},
        {"mode 3 on OCTET STRING", Hex("04 02 AA BB"), DER_ENTER_BIT_OR_OCTET, -1, DER_OK, 2, 4},
        {"mode 3 on BIT STRING", Hex("03 02 00 AA"), DER_ENTER_BIT_OR_OCTET, -1, DER_OK, 3, 4},
        {"E3", Hex("A3 02 30 00"), 'E', 3, DER_OK, 2, 4},
        {"E3 on [2]", Hex("A2 02 30 00"), 'E', 3, DER_MISMATCH, 0, -1},
        {"E on any tag", Hex("A2 02 30 00"), 'E', -1, DER_OK, 2, 4},
        {"F1 enters field [1]", Hex("30 06 80 01 AA 81 01 BB"), 'F', 1, DER_OK, 7, 8},
        {"F enters the first tagged field", Hex("30 06 80 01 AA 81 01 BB"), 'F', -1, DER_OK, 4, 5},
        {"F2: no such field, end bound already the SEQUENCE's", Hex("30 06 80 01 AA 81 01 BB"), 'F', 2, DER_MISMATCH, 8,
         8},
        {"F1 stops at a universal field", Hex("30 06 02 01 05 81 01 BB"), 'F', 1, DER_MISMATCH, 2, 8},
        {"F on an empty SEQUENCE", Hex("30 00 81 01 BB"), 'F', 1, DER_MISMATCH, 2, 2},
        {"F on an empty SEQUENCE at the data's end", Hex("30 00"), 'F', 1, DER_END, 2, 2},
        {"F9 where an unsupported length form reads as 0 at the data's end", Hex("30 BB"), 'F', 9, DER_END, 2, 2},
        {"contents past the data", Hex("30 05 02 01"), 'S', -1, DER_END, 0, -1},
    };
    // 'F' enters the SEQUENCE, sets end to its end, then walks its context-tagged fields. In "30
    // 06 80 01 AA 81 01 BB" field [1] starts at 5, so the cursor lands on its contents at 7 with
    // end 8. A failed search leaves the cursor where the walk stopped: 8 after both fields, 2 at a
    // universal field. An empty SEQUENCE answers DER_MISMATCH, or DER_END when the data ends
    // there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int dataEnd = static_cast<int>(c.data.size());
        int cursor = 0;
        // end starts at the data's end, so rows marked -1 can check that nothing narrowed it.
        int end = dataEnd;
        EXPECT_EQ(DerEnterElement(DerView(c.data), cursor, end, c.letter, c.number), c.result);
        EXPECT_EQ(cursor, c.cursor);
        EXPECT_EQ(end, c.end < 0 ? dataEnd : c.end);
    }
}

TEST(DerSelectElement, ReportsContentsOrWholeElement)
{
    // A constructed OCTET STRING (tag 0x24) holding two primitive segments, eight bytes of
    // contents in all.
    const TBytes segmented = Hex("24 08 04 02 AA BB 04 02 CC DD");
    // 'q', 'y' and 'J' report the whole element from offset 0; the other letters report the
    // contents. A constructed string under a contents letter gives DER_SEGMENTED with the span of
    // its segments, while the whole-element letters take it as it is. A BIT STRING's contents
    // start after its unused-bits byte, so "03 03 00 AB CD" gives pos 3 and len 2.
    const struct {
        const char* name;
        TBytes data;
        char letter;
        int number;
        // 'A' searches fields as 'F' does and reports the field's contents ("81 01 BB": pos 7, len
        // 1). A field that is not found gives DER_MISMATCH; a missing number gives
        // DER_SELECT_MISMATCH.
        int result;
        int pos;
        int len;
    } cases[] = {
        {"BIT STRING without unused bits byte", Hex("03 03 00 AB CD"), 'G', -1, DER_OK, 3, 2},
        {"BIT STRING of unused bits only", Hex("03 01 00"), 'G', -1, DER_OK, 3, 0},
        {"empty BIT STRING", Hex("03 00"), 'G', -1, DER_OK, 2, 0},
        {"q selects the whole element", Hex("04 02 AA BB"), 'q', -1, DER_OK, 0, 4},
        {"Q selects contents", Hex("04 02 AA BB"), 'Q', -1, DER_OK, 2, 2},
        {"Q on constructed OCTET STRING", segmented, 'Q', -1, DER_SEGMENTED, 2, 8},
        {"lower-case q is tested as Q", segmented, 'q', -1, DER_OK, 0, 10},
        {"M on OCTET STRING", Hex("04 01 AA"), 'M', -1, DER_OK, 2, 1},
        {"J whole element of any type", Hex("A5 02 05 00"), 'J', -1, DER_OK, 0, 4},
        {"X contents of any element", Hex("A5 02 05 00"), 'X', -1, DER_OK, 2, 2},
        {"X strips a BIT STRING's unused bits byte too", Hex("03 02 07 80"), 'X', -1, DER_OK, 3, 1},
        {"C on PrintableString", Hex("13 02 41 42"), 'C', -1, DER_OK, 2, 2},
        {"C on BMPString", Hex("1E 02 00 41"), 'C', -1, DER_OK, 2, 2},
        {"C rejects OCTET STRING", Hex("04 02 41 42"), 'C', -1, DER_SELECT_MISMATCH, -1, 0},
        {"T on GeneralizedTime", Hex("18 01 5A"), 'T', -1, DER_OK, 2, 1},
        {"Y1 primitive", Hex("81 02 AA BB"), 'Y', 1, DER_OK, 2, 2},
        {"Y1 constructed is segmented", Hex("A1 03 04 01 AA"), 'Y', 1, DER_SEGMENTED, 2, 3},
        {"y1 last selects whole", Hex("A1 03 04 01 AA"), 'y', 1, DER_OK, 0, 5},
        {"A1 field contents", Hex("30 06 80 01 AA 81 01 BB"), 'A', 1, DER_OK, 7, 1},
        {"A3 no such field", Hex("30 06 80 01 AA 81 01 BB"), 'A', 3, DER_MISMATCH, -1, 0},
        {"A1 stops at a universal field", Hex("30 06 02 01 05 81 01 BB"), 'A', 1, DER_MISMATCH, -1, 0},
        {"A without number", Hex("30 03 80 01 AA"), 'A', -1, DER_SELECT_MISMATCH, -1, 0},
        {"Z on ENUMERATED", Hex("0A 01 02"), 'Z', -1, DER_OK, 2, 1},
        {"B on INTEGER", Hex("02 01 02"), 'B', -1, DER_SELECT_MISMATCH, -1, 0},
        {"contents past the data", Hex("04 03 AA"), 'Q', -1, DER_END, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int cursor = 0;
        // pos starts at 99, so the -1 in the failing rows proves that a failure writes it,
        // together with len 0.
        int pos = 99;
        int len = 0;
        EXPECT_EQ(DerSelectElement(DerView(c.data), cursor, c.letter, c.number, pos, len), c.result);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(len, c.len);
    }
}

// The contents hold three segments: "04 02 AA BB", a constructed "04 80" whose five bytes are
// copied as they stand, and an empty "04 00". That gives 2 + 5 + 0 = 7 bytes.
TEST(DerGatherSegments, JoinsOneLevelOfSegments)
{
    const TBytes data = Hex("24 0D 04 02 AA BB 04 80 04 01 CC 00 00 04 00");
    std::uint8_t dest[16] = {};
    // A constructed segment's contents, nested header and marker included, come unchanged.
    EXPECT_EQ(DerGatherSegments(DerView(data), 2, 13, dest), 7);
    // dest was zeroed, so its eighth byte still being 0 shows nothing was written past the count.
    EXPECT_EQ(TBytes(dest, dest + 8), Hex("AA BB 04 01 CC 00 00 00"));
    // A null destination only counts, and gives the same 7.
    EXPECT_EQ(DerGatherSegments(DerView(data), 2, 13, nullptr), 7);

    const TBytes broken = Hex("24 04 04 02 AA BB 04 05 CC");
    // The second segment claims five bytes where only one remains, so the whole gather answers
    // DER_END instead of a partial count.
    EXPECT_EQ(DerGatherSegments(DerView(broken), 2, 7, nullptr), DER_END);
}

}  // namespace
