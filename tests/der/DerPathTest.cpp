// SPDX-License-Identifier: Apache-2.0
// The path language: letters, numbers, '=', find letters, the end of a path and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DerBuild.h"
#include "SyntheticCertificate.h"
#include "der/CertPaths.h"
#include "der/DerInternal.h"

namespace {

struct TLocateCase {
    std::string path;
    int result;
    int pos;  // checked only when the walk selected something (DER_OK, DER_SEGMENTED)
    int len;
};

// pos and len start at 77 rather than -1 and 0, so a case expecting -1 and 0 proves that the walk
// wrote them itself.
void ExpectLocates(const TBytes& data, const std::vector<TLocateCase>& cases)
{
    for (const TLocateCase& c : cases) {
        SCOPED_TRACE("path \"" + c.path + "\"");
        int pos = 77;
        int len = 77;
        EXPECT_EQ(DerLocate(data, c.path, pos, len), c.result);
        if (c.result == DER_OK || c.result == DER_SEGMENTED) {
            EXPECT_EQ(pos, c.pos);
            EXPECT_EQ(len, c.len);
        }
    }
}

// Layout: the SEQUENCE element spans 0..4 with its contents at 2 and length 3. The INTEGER element
// spans 2..4 and its single value byte sits at 4. Each expected pos and len below is one of these
// ranges, or -1 and 0 when nothing is selected.
TEST(DerLocate, WalksOneSequence)
{
    ExpectLocates(Hex("30 03 02 01 05"),
                  {
                      {"", DER_OK, -1, 0},
                      {"S", DER_OK, 2, 3},
                      {"S=", DER_OK, 2, 3},
                      {"s", DER_OK, 0, 5},
                      {"Si", DER_OK, 2, 3},
                      {"SI", DER_OK, 4, 1},
                      {"Si ", DER_END, -1, 0},
                      {"SII", DER_END, -1, 0},
                      {"SB", DER_SELECT_MISMATCH, -1, 0},
                      {"Sb ", DER_MISMATCH, -1, 0},
                      {"Sobx", DER_OK, 2, 3},
                      {"Sob ox", DER_OK, 2, 3},
                      {"Sob x", DER_OK, 2, 3},
                      {"SI;", DER_OK, 4, 1},
                      {"S;K anything", DER_OK, 2, 3},
                      {"oiS", DER_OK, 2, 3},
                      {"So", DER_OK, -1, 0},
                      {"S Si", DER_MISMATCH, -1, 0},
                  });
}

// The inner empty SEQUENCE is the two bytes at 2..3 and the INTEGER spans 4..6. "SSi" fails
// because entering the inner SEQUENCE leaves nothing before its end at 4.
TEST(DerLocate, EndBoundIsReplacedNotStacked)
{
    // After entering the empty inner SEQUENCE the walk stands at its end, not the outer one.
    ExpectLocates(Hex("30 05 30 00 02 01 05"),
                  {
                      {"Ss", DER_OK, 2, 2},
                      {"Ssi", DER_OK, 4, 3},
                      {"SSi", DER_END, -1, 0},
                      {"oiS", DER_OK, 2, 5},
                  });
}

// The two INTEGERs sit at 2..4 and 5..7, with their value bytes at 4 and 7. A count that fits in
// int, as 2147483647 does, is accepted, while 99999999999 makes the path itself invalid.
TEST(DerLocate, CountsAndLastLetters)
{
    ExpectLocates(Hex("30 06 02 01 05 02 01 06"),
                  {
                      {"Sx2", DER_OK, 2, 3},
                      {"Sx2 ", DER_END, -1, 0},
                      {"Sx1I", DER_OK, 7, 1},
                      {"Sx0I", DER_OK, 7, 1},
                      {"Sx2147483647", DER_OK, 2, 3},
                      {"Sx99999999999", DER_BAD_PATH, -1, 0},
                      {"SxI", DER_OK, 7, 1},
                      {"SiX", DER_OK, 7, 1},
                      {"SiJ", DER_OK, 5, 3},
                  });
}

// Layout: [0] 80 01 AA at 2 with its value at 4. [1] A1 at 5 wraps NULL 05 00, whose element is at
// 7 and whose empty value is at 9. BIT STRING 03 02 00 BB sits at 9, with its contents at 11 and
// the byte BB at 12. The empty OCTET STRING sits at 13 with its value at 15.
TEST(DerLocate, EnterAndSelectLetters)
{
    ExpectLocates(Hex("30 0D 80 01 AA A1 02 05 00 03 02 00 BB 04 00"),
                  {
                      {"F", DER_OK, 4, 1},
                      {"F1", DER_OK, 7, 2},
                      {"F1=", DER_OK, 7, 2},
                      {"F1N", DER_OK, 9, 0},
                      {"F2", DER_MISMATCH, -1, 0},
                      {"A1", DER_OK, 7, 2},
                      {"A", DER_SELECT_MISMATCH, -1, 0},
                      {"SY0", DER_OK, 4, 1},
                      {"Sy0y1G", DER_OK, 12, 1},
                      {"Sy0oy2E1N", DER_OK, 9, 0},
                      {"Sy0Y1", DER_SEGMENTED, 7, 2},
                      {"Sy0e1G=", DER_OK, 12, 1},
                      {"Sy0e1M=", DER_OK, 12, 1},
                      {"Sy0e1Q=", DER_MISMATCH, -1, 0},
                      {"Sy0e1gQ=", DER_OK, 15, 0},
                      {"Sy0e1gM", DER_OK, 15, 0},
                      {"Sy0e1gQ", DER_OK, 15, 0},
                      {"Sy0e1gq", DER_OK, 13, 2},
                      {"Sy ", DER_MISMATCH, -1, 0},
                      {"Soyy0 x", DER_OK, 5, 4},
                  });
}

// "S" selects the empty contents right after the two header bytes, at 2 with length 0.
TEST(DerLocate, FieldSearchStopsAtTheDataEnd)
{
    // The SEQUENCE's length form is unsupported: its contents read as empty, and the search
    // for the field would read past the data.
    ExpectLocates(Hex("30 BB"),
                  {
                      {"F9", DER_END, -1, 0},
                      {"F", DER_END, -1, 0},
                      {"S", DER_OK, 2, 0},
                  });
}

// Rejected paths include unknown letters, a leading digit, '=' after J or twice, control, NUL and
// non-ASCII bytes, and counts beyond int. The length limit covers the whole path text: 254
// characters pass and 255 fail, even when the extra characters follow ';'.
TEST(DerLocate, RejectsMalformedPaths)
{
    const TBytes data = Hex("30 03 02 01 05");
    ExpectLocates(data,
                  {
                      {"SK", DER_BAD_PATH, -1, 0},
                      {"5", DER_BAD_PATH, -1, 0},
                      {"J=", DER_BAD_PATH, -1, 0},
                      {"SJ=", DER_BAD_PATH, -1, 0},
                      {"S==", DER_BAD_PATH, -1, 0},
                      {"S\x01", DER_BAD_PATH, -1, 0},
                      {std::string("S\0I", 3), DER_BAD_PATH, -1, 0},
                      {"S\xFF", DER_BAD_PATH, -1, 0},
                      {"e2147483648", DER_BAD_PATH, -1, 0},
                      {"oe2147483647S", DER_OK, 2, 3},
                      {std::string(254, ' '), DER_OK, -1, 0},
                      {std::string(255, ' '), DER_BAD_PATH, -1, 0},
                      {"S" + std::string(253, ';'), DER_OK, 2, 3},
                      {"S" + std::string(254, ';'), DER_BAD_PATH, -1, 0},
                  });
    // Nothing is read before a walk starts: an empty data set ends every path with DER_END.
    ExpectLocates(TBytes{}, {{"K", DER_END, -1, 0}, {"", DER_OK, -1, 0}});
}

TEST(DerLocate, FindsByOidInSequencesSetsAndTaggedLists)
{
    const TBytes name = Hex("30 0F 31 0D 30 0B 06 03 55 04 03 0C 04 54 65 73 74");
    ExpectLocates(name,
                  {
                      {"f2.5.4.3 C", DER_OK, 13, 4},
                      {"f:2.5.4.3 C", DER_OK, 13, 4},
                      {"f 2.5.4.3C", DER_OK, 13, 4},
                      {"f2.5.4.3", DER_OK, -1, 0},
                      {"f2.5.4.3 c", DER_OK, 11, 6},
                      {"f2.5.4.6 C", DER_MISMATCH, -1, 0},
                      {"f2.5.4 C", DER_MISMATCH, -1, 0},
                      {"a2.5.4.3 C", DER_MISMATCH, -1, 0},
                      {"f", DER_BAD_PATH, -1, 0},
                      {"f C", DER_BAD_PATH, -1, 0},
                      {"f2", DER_BAD_PATH, -1, 0},
                      {"f2.5.4.3. C", DER_BAD_PATH, -1, 0},
                      {"f2.5..3 C", DER_BAD_PATH, -1, 0},
                      {"f2.5.4294967296 C", DER_BAD_PATH, -1, 0},
                      {"j2.5.4.3 C", DER_BAD_PATH, -1, 0},
                  });

    ExpectLocates(Hex("31 1A 30 0A 06 03 55 04 0A 0C 03 4F 72 67 30 0C 06 03 55 04 03 0C 05 41 6C 69 63 65"),
                  {{"a2.5.4.3 C", DER_OK, 23, 5}, {"a2.5.4.10 C", DER_OK, 11, 3}});
    // Only the first member of each SET is looked at.
    ExpectLocates(Hex("30 12 31 10 30 06 06 01 2A 0C 01 41 30 06 06 01 2B 0C 01 42"),
                  {{"f1.2 C", DER_OK, 11, 1}, {"f1.3 C", DER_MISMATCH, -1, 0}});

    const TBytes tagged = Hex("A2 0B 30 09 06 03 55 1D 0E 04 02 AB CD");
    ExpectLocates(tagged,
                  {
                      {"j2:2.5.29.14 Q", DER_OK, 11, 2},
                      {"j:2.5.29.14 Q", DER_OK, 11, 2},
                      {" j 2:2.5.29.14 Q", DER_OK, 11, 2},
                      {"j3:2.5.29.14 Q", DER_MISMATCH, -1, 0},
                      {"jx:2.5.29.14 Q", DER_BAD_PATH, -1, 0},
                      {"j2 2.5.29.14 Q", DER_BAD_PATH, -1, 0},
                      {"j2;:2.5.29.14 Q", DER_BAD_PATH, -1, 0},
                      {"j99999999999:2.5.29.14 Q", DER_BAD_PATH, -1, 0},
                  });

    // An empty SEQUENCE, empty SETs and items holding no OID give DER_MISMATCH rather than an
    // error.
    ExpectLocates(Hex("30 00"), {{"f2.5", DER_MISMATCH, -1, 0}});
    ExpectLocates(Hex("30 04 31 00 31 00"), {{"f2.5", DER_MISMATCH, -1, 0}});
    ExpectLocates(Hex("30 07 30 00 02 01 05 06 00"), {{"f2.5", DER_MISMATCH, -1, 0}});
    // The OID of an item must lie inside that item: an empty item does not see its neighbour's.
    ExpectLocates(Hex("30 02 30 00 06 03 55 04 03"), {{"f2.5.4.3", DER_MISMATCH, -1, 0}});
}

// The first two arcs combine as 40·a+b, so 2.5 gives 85 (0x55), and each arc is written base 128
// with a high continuation bit. For example, 2.999 gives 1079 = 8·128+55, which encodes as 88 37.
TEST(DerEncodeOidText, WritesSubidentifiersBase128)
{
    const struct {
        const char* text;
        TBytes oid;  // empty: malformed
    } cases[] = {
        {"2.5.29.15", Hex("55 1D 0F")},
        {"2.5.29.14", Hex("55 1D 0E")},
        {"1.2.840.113549.1.1.1", Hex("2A 86 48 86 F7 0D 01 01 01")},
        {"2.999.3", Hex("88 37 03")},
        {"0.0", Hex("00")},
        {"1.3.6.1.4.1.2147483647", Hex("2B 06 01 04 01 87 FF FF FF 7F")},
        {".2.5", Hex("00 02 05")},
        {"", {}},
        {".", {}},
        {"2", {}},
        {"2.", {}},
        {"25.4", {}},
        {"2..5", {}},
        {"2.5.", {}},
        {"2.5.2147483648", {}},
        {"a.b", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint8_t oid[DER_MAX_OID_BYTES];
        const int n = DerEncodeOidText(c.text, oid);
        if (c.oid.empty()) {
            EXPECT_EQ(n, -1);
        } else {
            // max keeps the range valid when n is -1 for a malformed text.
            EXPECT_EQ(TBytes(oid, oid + std::max(n, 0)), c.oid);
        }
    }
}

// "1.2" encodes to one byte and each ".1" adds one. The loop stops when the text reaches
// 2·DER_MAX_OID_BYTES+1 characters, which is exactly DER_MAX_OID_BYTES bytes, a full buffer. One
// more arc is refused with -1.
TEST(DerEncodeOidText, RefusesMoreThanItsBuffer)
{
    std::string text = "1.2";
    while (text.size() < 2 * DER_MAX_OID_BYTES + 1)
        text += ".1";
    std::uint8_t oid[DER_MAX_OID_BYTES];
    EXPECT_EQ(DerEncodeOidText(text, oid), DER_MAX_OID_BYTES);
    EXPECT_EQ(DerEncodeOidText(text + ".1", oid), -1);
}

// The walk through a certificate's extensions, with and without what it looks for.
TEST(DerLocate, CertificatePathsOverSyntheticCertificates)
{
    // The key usage extension is critical and wraps BIT STRING 03 02 05 A0, and its path selects
    // the last byte, A0. The key identifier's OCTET STRING wraps 04 04 01 02 03 04, and its path
    // selects the last four bytes.
    const TBytes keyUsage = Hex("30 0E 06 03 55 1D 0F 01 01 FF 04 04 03 02 05 A0");
    const TBytes keyId = Hex("30 0D 06 03 55 1D 0E 04 06 04 04 01 02 03 04");
    // If piece is absent, the result is data.size().
    const auto positionOf = [](const TBytes& data, const TBytes& piece) {
        return static_cast<int>(std::search(data.begin(), data.end(), piece.begin(), piece.end()) - data.begin());
    };

    const int issuerSize = static_cast<int>(SYNTHETIC_ISSUER.size());
    const TBytes v3 = SyntheticCertificate({.extensions = {keyId, keyUsage}});
    const int kuPos = positionOf(v3, keyUsage) + static_cast<int>(keyUsage.size()) - 1;
    const int kidPos = positionOf(v3, keyId) + static_cast<int>(keyId.size()) - 4;
    ExpectLocates(v3,
                  {
                      {std::string(certpath::kKeyUsage), DER_OK, kuPos, 1},
                      {std::string(certpath::kSubjectKeyId), DER_OK, kidPos, 4},
                      {std::string(certpath::kIssuer), DER_OK, positionOf(v3, SYNTHETIC_ISSUER), issuerSize},
                  });

    // keyUsage is 16 bytes long, so +15 is its last byte, A0. With no key identifier extension
    // present, that search ends in DER_MISMATCH.
    const TBytes uniqueIds = SyntheticCertificate({.uniqueIds = true, .extensions = {keyUsage}});
    ExpectLocates(uniqueIds,
                  {
                      {std::string(certpath::kKeyUsage), DER_OK, positionOf(uniqueIds, keyUsage) + 15, 1},
                      {std::string(certpath::kSubjectKeyId), DER_MISMATCH, -1, 0},
                  });

    // A version 1 certificate has no extensions: the key usage walk runs out of data with DER_END,
    // while the issuer is still found.
    const TBytes v1 = SyntheticCertificate({.version3 = false});
    ExpectLocates(v1,
                  {
                      {std::string(certpath::kKeyUsage), DER_END, -1, 0},
                      {std::string(certpath::kIssuer), DER_OK, positionOf(v1, SYNTHETIC_ISSUER), issuerSize},
                  });
}

}  // namespace
