// SPDX-License-Identifier: Apache-2.0
// Value access: sizes, copies with and without a maximum, segmented strings, J positions.
#include <gtest/gtest.h>

#include <cstring>

#include "DerBuild.h"
#include "SyntheticCertificate.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"

namespace {

// Fills each destination before the call. Bytes still holding this value after the delivered ones
// show where writing stopped.
constexpr std::uint8_t UNTOUCHED = 0x5C;

struct TValueCase {
    const char* name;
    TBytes data;
    const char* path;
    // 0 sets no maximum. A positive maximum cuts the copy and answers DER_TRUNCATED when the value
    // is longer.
    int maxLen;
    int result;
    int len;
    TBytes delivered;  // the destination's first bytes afterwards
};

TEST(DerGetValue, CopiesSelectedBytesUpToTheMaximum)
{
    const TBytes segmented = Hex("24 08 04 02 AA BB 04 02 CC DD");
    // "SI" delivers the INTEGER's one contents byte, and "Si" its three-byte element. A path
    // ending in an enter letter delivers the entered contents. Without a maximum the segments are
    // gathered, AA BB with CC DD giving 4. With a maximum nothing is copied.
    const TValueCase cases[] = {
        {"contents", Hex("30 03 02 01 05"), "SI", 0, DER_OK, 1, Hex("05 5C")},
        {"whole element", Hex("30 03 02 01 05"), "Si", 0, DER_OK, 3, Hex("02 01 05 5C")},
        {"last enter letter: the contents", Hex("30 03 02 01 05"), "S", 0, DER_OK, 3, Hex("02 01 05 5C")},
        {"INTEGER keeps its leading zero", Hex("02 02 00 80"), "I", 0, DER_OK, 2, Hex("00 80 5C")},
        {"cut to the maximum", Hex("04 03 AA BB CC"), "Q", 2, DER_TRUNCATED, 2, Hex("AA BB 5C")},
        {"maximum not reached", Hex("04 03 AA BB CC"), "Q", 3, DER_OK, 3, Hex("AA BB CC 5C")},
        {"empty OCTET STRING", Hex("04 00"), "Q", 0, DER_OK, 0, Hex("5C")},
        {"segmented, gathered", segmented, "Q", 0, DER_OK, 4, Hex("AA BB CC DD 5C")},
        {"segmented with a maximum: nothing", segmented, "Q", 10, DER_TRUNCATED, 0, Hex("5C")},
        {"failing path: nothing", Hex("30 03 02 01 05"), "SB", 0, DER_SELECT_MISMATCH, 0, Hex("5C")},
        {"segment past the data: nothing", Hex("24 05 04 02 AA BB 04 05 CC"), "Q", 0, DER_END, 5, Hex("5C")},
        // With a maximum the segments are not walked: a cut or foreign segment answers at once.
        {"segment past the data, with a maximum", Hex("24 05 04 02 AA BB 04"), "Q", 10, DER_TRUNCATED, 0, Hex("5C")},
        {"segment past the data and the element, with a maximum", Hex("24 08 04 02 AA BB 35 04 02 CC DD"), "Q", 2,
         DER_TRUNCATED, 0, Hex("5C")},
        // The data's end outranks the J: a cut segment is never "truncated" without a maximum.
        {"segment past the data, path ending in J", Hex("24 05 D6 02 AA BB 04"), "QJ", 0, DER_END, 0, Hex("5C")},
    };
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes dest(16, UNTOUCHED);
        // len starts at -7 and is checked only for DER_OK and DER_TRUNCATED, the results that
        // report a length.
        int len = -7;
        EXPECT_EQ(DerGetValue(c.data, c.path, dest.data(), len, c.maxLen), c.result);
        if (c.result == DER_OK || c.result == DER_TRUNCATED) {
            EXPECT_EQ(len, c.len);
        }
        // delivered ends with one UNTOUCHED byte, so the check also proves nothing was written
        // after the value.
        EXPECT_EQ(TBytes(dest.begin(), dest.begin() + static_cast<long>(c.delivered.size())), c.delivered);
    }
}

TEST(DerGetValue, KeyUsageBitsOfOneOrTwoBytes)
{
    // Builds a certificate with one extension whose OCTET STRING holds the given BIT STRING.
    // kKeyUsage delivers its bytes after the unused-bits byte: "03 02 05 A0" gives A0 within a
    // maximum of 1, while two bytes under that maximum give the first one and DER_TRUNCATED.
    const auto withKeyUsage = [](const TBytes& bits) {
        return SyntheticCertificate(
            {.extensions = {Tlv(0x30, Cat({Hex("06 03 55 1D 0F 01 01 FF"), Tlv(0x04, bits)}))}});
    };
    std::uint8_t first = 0;
    int len = 0;
    EXPECT_EQ(DerGetValue(withKeyUsage(Hex("03 02 05 A0")), certpath::kKeyUsage, &first, len, 1), DER_OK);
    EXPECT_EQ(first, 0xA0);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(DerGetValue(withKeyUsage(Hex("03 03 07 80 80")), certpath::kKeyUsage, &first, len, 1), DER_TRUNCATED);
    EXPECT_EQ(first, 0x80);
    EXPECT_EQ(len, 1);
}

TEST(DerGetValue, PathEndingInJDeliversThePosition)
{
    const TBytes data = Hex("30 06 05 00 02 02 01 00");
    std::int32_t position = -1;
    int len = 0;
    // "SnJ" enters the SEQUENCE, skips the NULL "05 00" and ends with J on the INTEGER at offset
    // 4. It writes 4 as an int32 position and sets len to 4, the element's whole size.
    EXPECT_EQ(DerGetValue(data, "SnJ", &position, len, 0), DER_OK);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(len, 4);
    // A null destination still succeeds.
    EXPECT_EQ(DerGetValue(data, "SnJ", nullptr, len, 0), DER_OK);

    // A constructed string stops the walk before the J: nothing lands in the position's room.
    std::uint8_t room[8] = {0x5C, 0x5C, 0x5C, 0x5C, 0x5C, 0x5C, 0x5C, 0x5C};
    EXPECT_EQ(DerGetValue(Hex("24 06 04 04 AA BB CC DD"), "QJ", room, len, 0), DER_TRUNCATED);
    EXPECT_EQ(TBytes(room, room + 8), TBytes(8, 0x5C));
}

TEST(DerGetSizeAndBytes, AgreeWithTheValue)
{
    // DerGetSize must report the length of the bytes DerGetBytes returns. A failing path gives
    // empty bytes.
    const struct {
        const char* name;
        TBytes data;
        const char* path;
        int sizeResult;
        TBytes bytes;
    } cases[] = {
        {"contents", Hex("30 03 02 01 05"), "SI", DER_OK, Hex("05")},
        {"segmented", Hex("24 08 04 02 AA BB 04 02 CC DD"), "Q", DER_OK, Hex("AA BB CC DD")},
        {"empty value", Hex("04 00"), "Q", DER_OK, {}},
        {"failing path", Hex("30 03 02 01 05"), "SB", DER_SELECT_MISMATCH, {}},
        // The bytes of a J element, never its position (two bytes could not even hold one).
        {"J element", Hex("30 02 05 00"), "SJ", DER_OK, Hex("05 00")},
        {"J element, longer", Hex("30 06 05 00 02 02 01 00"), "SnJ", DER_OK, Hex("02 02 01 00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int len = -7;
        EXPECT_EQ(DerGetSize(c.data, c.path, len), c.sizeResult);
        if (c.sizeResult == DER_OK) {
            EXPECT_EQ(len, static_cast<int>(c.bytes.size()));
        }
        EXPECT_EQ(DerGetBytes(c.data, c.path), c.bytes);
    }
}

TEST(DerGetBytes, CertificateWithoutKeyIdentifierGivesNothing)
{
    const TBytes keyId = Hex("30 0D 06 03 55 1D 0E 04 06 04 04 01 02 03 04");
    // Only the certificate carrying the key-identifier extension yields bytes. Without extensions,
    // or as version 1, the result is empty.
    EXPECT_EQ(DerGetBytes(SyntheticCertificate({.extensions = {keyId}}), certpath::kSubjectKeyId), Hex("01 02 03 04"));
    EXPECT_TRUE(DerGetBytes(SyntheticCertificate({}), certpath::kSubjectKeyId).empty());
    EXPECT_TRUE(DerGetBytes(SyntheticCertificate({.version3 = false}), certpath::kSubjectKeyId).empty());
}

}  // namespace
