// SPDX-License-Identifier: Apache-2.0
// Inputs made to hurt: nesting of indefinite lengths, broken end markers, huge lengths.
// A walk that blew up would hang here; the test's time limit in CTest catches that.
#include <gtest/gtest.h>

#include <string>

#include "DerBuild.h"
#include "der/CertPaths.h"
#include "der/DerInternal.h"

namespace {

TBytes Nested(int depth, const TBytes& innermost)
{
    TBytes out;
    for (int i = 0; i < depth; ++i)
        out.insert(out.end(), {0x30, 0x80});
    out.insert(out.end(), innermost.begin(), innermost.end());
    return out;
}

TBytes Markers(int count)
{
    return TBytes(2 * static_cast<std::size_t>(count), 0x00);
}

TEST(DerHostile, NestingBeyondTheBoundEndsTheWalk)
{
    int pos = -1;
    int len = 0;
    const TBytes deepest = Nested(DER_MAX_INDEFINITE_DEPTH, Markers(DER_MAX_INDEFINITE_DEPTH));
    EXPECT_EQ(DerLocate(deepest, "S", pos, len), DER_OK);
    EXPECT_EQ(len, 4 * DER_MAX_INDEFINITE_DEPTH - 2);

    const int tooDeep = DER_MAX_INDEFINITE_DEPTH + 1;
    EXPECT_EQ(DerLocate(Nested(tooDeep, Markers(tooDeep)), "S", pos, len), DER_END);
    EXPECT_EQ(DerLocate(Nested(100000, Markers(100000)), "SSSSSSSS", pos, len), DER_END);
}

// Literally followed, every level measures a failed child, walks on into it and measures
// again: 2^depth measurements. Failing the whole measurement at once keeps it linear.
TEST(DerHostile, BrokenEndMarkersDoNotBlowUp)
{
    const int depth = DER_MAX_INDEFINITE_DEPTH - 1;
    const TBytes broken = Nested(depth, Hex("00 01 FF"));
    int pos = -1;
    int len = 0;
    EXPECT_EQ(DerLocate(broken, "S", pos, len), DER_OK);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(DerLocate(broken, "ss", pos, len), DER_OK);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(len, 2);
    // Each skip measures every level below it once more, and each such measurement fails.
    EXPECT_EQ(DerLocate(broken, std::string(depth, 's') + "x", pos, len), DER_OK);
    EXPECT_EQ(pos, 2 * depth);
    EXPECT_EQ(len, 3);

    const TBytes unterminated = Nested(depth, Hex("02 01 05"));
    EXPECT_EQ(DerLocate(unterminated, "S", pos, len), DER_END);
    for (const std::string_view path : {certpath::kKeyUsage, certpath::kSubjectKeyId, certpath::kNotAfter}) {
        EXPECT_NE(DerLocate(broken, path, pos, len), DER_OK) << path;
        EXPECT_NE(DerLocate(unterminated, path, pos, len), DER_OK) << path;
    }
}

TEST(DerHostile, LengthsOf2To31AndMoreNeverPass)
{
    int pos = -1;
    int len = 0;
    for (const char* header : {"30 84 80 00 00 00", "30 84 FF FF FF FF", "30 84 7F FF FF FF", "04 84 80 00 00 01"}) {
        SCOPED_TRACE(header);
        const TBytes data = Cat({Hex(header), Fill(64)});
        for (const char* path : {"x", "X", "J", "x2 "})
            EXPECT_EQ(DerLocate(data, path, pos, len), DER_END) << path;
    }
    const TBytes segment = Cat({Hex("24 06 04 84 7F FF FF FF"), Fill(8)});
    EXPECT_EQ(DerGetSize(segment, "Q", len), DER_END);
}

}  // namespace
