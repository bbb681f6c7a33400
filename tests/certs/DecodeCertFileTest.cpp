// SPDX-License-Identifier: Apache-2.0
#include "certs/DecodeCertFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures.h"

namespace {

// Every file holds ec-ku-c0 as PEM in some form.
TEST(DecodeCertFile, PemFormsThatDecodeExactly)
{
    // Each form must decode byte for byte to the DER. Lines wrapped at 76 symbols hold 19 whole
    // groups with nothing left over, and the other files vary line ends, trailing blanks, headers,
    // extra blocks or lines before the block.
    const TBytes der = Fixture("ec-ku-c0.der");
    for (const char* name : {"pem-lf.pem", "pem-cr.pem", "pem-crlf.pem", "pem-lfcr.pem", "pem-nul.pem",
                             "pem-wrap76.pem", "pem-trailing-blanks.pem", "pem-headers.pem", "pem-two-blocks.pem",
                             "pem-key-first.pem", "pem-bag-attributes.pem"})
        EXPECT_EQ(DecodeCertFile(Fixture(name)), der) << name;
}

TEST(DecodeCertFile, PemFormsThatDoNotGiveTheCertificate)
{
    // pem-wrap70 has 70 symbols per line: 17 groups of four take 68, and the 2 left at each line
    // end are dropped, so the result comes out shorter.
    const TBytes der = Fixture("ec-ku-c0.der");
    // 70 symbols a line leave two behind at every line end.
    const TBytes wrapped70 = DecodeCertFile(Fixture("pem-wrap70.pem"));
    EXPECT_NE(wrapped70, der);
    EXPECT_LT(wrapped70.size(), der.size());
    // The lower-case BEGIN line is decoded as data in front of the certificate.
    const TBytes lower = DecodeCertFile(Fixture("pem-lower-begin.pem"));
    ASSERT_GT(lower.size(), der.size());
    // Compares the tail of the decoded bytes with the DER, showing that the certificate comes last
    // after the decoded BEGIN line.
    EXPECT_EQ(TBytes(lower.end() - static_cast<std::ptrdiff_t>(der.size()), lower.end()), der);
    // Without a certificate block the first block counts, here a private key.
    const TBytes key = DecodeCertFile(Fixture("key-encrypted.pem"));
    EXPECT_FALSE(key.empty());
    EXPECT_NE(key, der);
}

// From the cases: input is read as text only when it starts with eight bytes of "-----BEG" (seven
// stay DER), or when, after other lines, a line begins with BEGIN CERTIFICATE. A leading blank or
// line break, a BEGIN in mid-line, another label after lines, or a first byte '0' (0x30) keeps the
// input as DER. A CERTIFICATE block is preferred over an earlier block ("Mar"); otherwise the
// first block counts.
TEST(DecodeCertFile, TextOrDer)
{
    struct TCase {
        std::string what;
        TBytes data;
        TBytes expected;
    };
    // A real DER certificate, which must come back unchanged.
    const TBytes der = Fixture("rsa-ca-t2.der");
    const std::vector<TCase> cases = {
        {"DER unchanged", der, der},
        {"empty", {}, {}},
        {"dash, 7 bytes: DER", Bytes("-----BE"), Bytes("-----BE")},
        {"dash, 8 bytes: text of no bytes", Bytes("-----BEG"), {}},
        {"text without a block", Bytes("-----END X-----\n\n"), {}},
        {"text starting with a blank: DER", Bytes(" -----BEGIN A-----\nTWFu\n"), Bytes(" -----BEGIN A-----\nTWFu\n")},
        {"text starting with a line break: DER", Bytes("\n-----BEGIN A-----\nTWFu\n"),
         Bytes("\n-----BEGIN A-----\nTWFu\n")},
        {"first block whatever its label", Bytes("-----BEGIN X509 CRL-----\nTWFu\n"), Bytes("Man")},
        {"the certificate block after another",
         Bytes("-----BEGIN X509 CRL-----\nTWFu\n-----END X509 CRL-----\n-----BEGIN CERTIFICATE-----\nTWFy\n"),
         Bytes("Mar")},
        {"lines before the certificate block",
         Bytes("Bag Attributes\r\n  a: b\r\n-----BEGIN CERTIFICATE-----\r\nTWFu\r\n"), Bytes("Man")},
        {"BEGIN line with blanks, no closing dashes", Bytes("x\n-----BEGIN CERTIFICATE \t\nTWFu\n"), Bytes("Man")},
        {"BEGIN inside a line: DER", Bytes("x -----BEGIN CERTIFICATE-----\nTWFu\n"),
         Bytes("x -----BEGIN CERTIFICATE-----\nTWFu\n")},
        {"another label after lines: DER", Bytes("x\n-----BEGIN CERTIFICATE REQUEST-----\nTWFu\n"),
         Bytes("x\n-----BEGIN CERTIFICATE REQUEST-----\nTWFu\n")},
        {"DER holding a BEGIN line stays DER", Bytes("0\n-----BEGIN CERTIFICATE-----\nTWFu\n"),
         Bytes("0\n-----BEGIN CERTIFICATE-----\nTWFu\n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeCertFile(c.data), c.expected) << c.what;
}

}  // namespace
