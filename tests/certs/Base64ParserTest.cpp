// SPDX-License-Identifier: Apache-2.0
#include "certs/Base64Parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures.h"

using namespace std::string_literals;

namespace {

struct TDecodeCase {
    std::string line;
    TBytes bytes;
};

// Each case is one line decoded alone: every four alphabet symbols give three bytes. For example,
// "TWE=" has its pad in fourth place, so the group gives two bytes and the line ends there;
// "TWE=TWFu" therefore yields only "Ma". In "A=AA" the pad in second place counts as all bits set,
// which gives 0xFF 0xF0 0x00. In "TWFuTWE" the first group gives "Man" and the three symbols left
// over are dropped.
TEST(Base64Decode, FollowsTheLineRules)
{
    const std::vector<TDecodeCase> cases = {
        {"", {}},
        {"TWFu", Bytes("Man")},
        {"/+9z", {0xFF, 0xEF, 0x73}},
        {"TWE=", Bytes("Ma")},
        {"TQ==", Bytes("M")},
        // A pad in third or fourth place ends the whole line.
        {"TQ==TWFu", Bytes("M")},
        {"TWE=TWFu", Bytes("Ma")},
        // In first or second place it counts as all bits set and decoding goes on.
        {"=AAATWFu", {0xFC, 0x00, 0x00, 'M', 'a', 'n'}},
        {"A=AA", {0xFF, 0xF0, 0x00}},
        {"==AA", {0xFF, 0xF0, 0x00}},
        // Anything outside the alphabet is skipped; an incomplete last group is dropped.
        {" T-W.F_u\t", Bytes("Man")},
        {"TWFuTWE", Bytes("Man")},
        {"TWF", {}},
        {"-----END", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64Decode(c.line), c.bytes) << "line: " << c.line;
}

// One expected block: the label text after BEGIN, the header lines each ended by ';', and the
// decoded bytes.
struct TBlock {
    std::string name;
    std::string alg;
    TBytes bytes;
};

// A named text and the blocks the parser should cut it into, in order.
struct TParseCase {
    std::string what;
    std::string text;
    std::vector<TBlock> blocks;
};

// Parses the text, then checks that Count and the three parallel vectors items, names and algs
// each hold one entry per expected block before comparing them index by index. The ASSERTs end the
// helper before the loop could index past a short vector.
void ExpectBlocks(const TParseCase& c)
{
    SCOPED_TRACE(c.what);
    TBase64Parser parser;
    // ParseData takes raw bytes and a 32-bit signed length, hence both casts.
    EXPECT_TRUE(parser.ParseData(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                 static_cast<std::int32_t>(c.text.size())));
    ASSERT_EQ(parser.Count(), static_cast<std::int32_t>(c.blocks.size()));
    ASSERT_EQ(parser.items.size(), c.blocks.size());
    ASSERT_EQ(parser.names.size(), c.blocks.size());
    ASSERT_EQ(parser.algs.size(), c.blocks.size());
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
        EXPECT_EQ(parser.names[i], c.blocks[i].name) << "block " << i;
        EXPECT_EQ(parser.algs[i], c.blocks[i].alg) << "block " << i;
        EXPECT_EQ(parser.items[i], c.blocks[i].bytes) << "block " << i;
    }
}

// Traces from the cases: "-----BEGIN   " without closing dashes is data, and its letters B, E, G,
// I, N are five symbols, so four give three bytes and the fifth is dropped before "TWFu" adds
// "Man". The lower-case line has six symbols, so four are decoded and two dropped. An END line
// does not close a block, so "TQ==" after it adds "M" to block A.
TEST(Base64Parser, CutsTextIntoBlocks)
{
    const std::vector<TParseCase> cases = {
        {"empty buffer", "", {}},
        {"only blank and END lines", "\n\n-----END X-----\n", {}},
        {"labelled block",
         "-----BEGIN CERTIFICATE-----\nTWFu\n-----END CERTIFICATE-----\n",
         {{"CERTIFICATE", "", Bytes("Man")}}},
        {"label with a blank", "-----BEGIN X509 CRL-----\nTWFu\n", {{"X509 CRL", "", Bytes("Man")}}},
        {"empty label", "-----BEGIN -----\nTWFu\n", {{"", "", Bytes("Man")}}},
        {"last line without break", "-----BEGIN A-----\nTWFu", {{"A", "", Bytes("Man")}}},
        {"END label never checked", "-----BEGIN A-----\nTWFu\n-----END B-----\n", {{"A", "", Bytes("Man")}}},
        {"BEGIN and blanks only is data", "-----BEGIN   \nTWFu\n", {{"", "", {0x04, 0x41, 0x88, 'M', 'a', 'n'}}}},
        {"bare END is data of no bytes", "-----BEGIN A-----\nTWFu\n-----END\n", {{"A", "", Bytes("Man")}}},
        {"lower-case begin is data", "-----begin x-----\nTWFu\n", {{"", "", {0x6D, 0xE8, 0x22, 'M', 'a', 'n'}}}},
        {"header lines",
         "-----BEGIN K-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: X,01\n\nTWFu\n-----END K-----\n",
         {{"K", "Proc-Type: 4,ENCRYPTED;DEK-Info: X,01;", Bytes("Man")}}},
        {"data before the first BEGIN",
         "TWFu\n-----BEGIN A-----\nTWE=\n",
         {{"", "", Bytes("Man")}, {"A", "", Bytes("Ma")}}},
        {"lines after END join the block",
         "-----BEGIN A-----\nTWFu\n-----END A-----\nTQ==\n-----BEGIN B-----\n",
         {{"A", "", Bytes("ManM")}, {"B", "", {}}}},
        {"pad stops its line only", "-----BEGIN A-----\nTQ==TWFu\nTWFu\n", {{"A", "", Bytes("MMan")}}},
        {"no group across lines", "-----BEGIN A-----\nTW\nFu\n", {{"A", "", {}}}},
        {"blanks and tabs", "-----BEGIN A-----  \t\nTW\tFu \t \n", {{"A", "", Bytes("Man")}}},
        {"high bytes are line characters",
         "-----BEGIN A-----\nTW\xC3\xA9"
         "Fu\n",
         {{"A", "", Bytes("Man")}}},
    };
    for (const auto& c : cases)
        ExpectBlocks(c);
}

// The text is built the same way for every break, so only the line end differs; "\r\n" is traced
// as "break 13/2".
TEST(Base64Parser, EveryLineEndGivesTheSameBlocks)
{
    // The s suffix keeps the NUL: a plain "\0" literal would become an empty std::string.
    const std::vector<std::string> breaks = {"\n", "\r", "\r\n", "\n\r", "\0"s, "\x1F"};
    for (const auto& br : breaks) {
        const std::string text = "-----BEGIN A-----" + br + "TWFu" + br + "TWFu" + br + "-----END A-----" + br;
        ExpectBlocks({"break " + std::to_string(static_cast<int>(br[0])) + "/" + std::to_string(br.size()),
                      text,
                      {{"A", "", Bytes("ManMan")}}});
    }
    // Mixes four kinds of break in one text, ending in a NUL that the s suffix keeps.
    ExpectBlocks({"mixed", "-----BEGIN A-----\r\nTWFu\n\rTWFu\r-----END A-----\0"s, {{"A", "", Bytes("ManMan")}}});
    // Two breaks of one kind are an empty line between them, which changes nothing.
    ExpectBlocks({"doubled", "-----BEGIN A-----\r\rTWFu\n\r\nTWFu\n\n", {{"A", "", Bytes("ManMan")}}});
}

// A second ParseData replaces everything the first left behind instead of adding to it.
TEST(Base64Parser, EachParseStartsAfresh)
{
    TBase64Parser parser;
    const std::string first = "-----BEGIN A-----\nTWFu\n-----BEGIN B-----\nTWFu\n";
    parser.ParseData(reinterpret_cast<const std::uint8_t*>(first.data()), static_cast<std::int32_t>(first.size()));
    ASSERT_EQ(parser.Count(), 2);
    // A null buffer with length zero is accepted as empty input and clears the two earlier blocks.
    parser.ParseData(nullptr, 0);
    EXPECT_EQ(parser.Count(), 0);
    EXPECT_TRUE(parser.items.empty() && parser.names.empty() && parser.algs.empty());
}

}  // namespace
