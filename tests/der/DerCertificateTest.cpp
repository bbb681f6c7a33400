// SPDX-License-Identifier: Apache-2.0
// The program's six certificate paths over real certificates, checked against OpenSSL.
#include <gtest/gtest.h>

#include <string>

#include "OpenSslWitness.h"
#include "TestSupport.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"

namespace {

// The range must lie inside data; callers pass a pos and len that DerLocate returned with DER_OK.
TBytes Slice(const TBytes& data, int pos, int len)
{
    return TBytes(data.begin() + pos, data.begin() + pos + len);
}

// ASSERT_* here leaves only this helper, so the caller's loop goes on to its next certificate
// after a failure.
void ExpectSixPathsAgreeWithOpenSsl(const TBytes& der)
{
    const auto facts = ReadWithOpenSsl(der);
    ASSERT_TRUE(facts) << "OpenSSL cannot read the certificate";

    EXPECT_EQ(DerGetBytes(der, certpath::kIssuer), facts->issuer) << "issuer";
    EXPECT_EQ(DerGetBytes(der, certpath::kSubject), facts->subject) << "subject";

    int pos = -1;
    int len = 0;
    ASSERT_EQ(DerLocate(der, certpath::kSubjectPublicKey, pos, len), DER_OK);
    EXPECT_EQ(Slice(der, pos, len), facts->publicKeyElement) << "subjectPublicKey";

    double notAfter = 0;
    ASSERT_EQ(DerGetTime(der, certpath::kNotAfter, notAfter), DER_OK);
    EXPECT_NEAR(notAfter, facts->notAfter, 1e-6) << "notAfter";

    // The value is read into a one-byte buffer, so firstBits holds the first byte of the key usage
    // bits. DerGetValue reports DER_TRUNCATED when the value holds more than that one byte.
    std::uint8_t firstBits = 0;
    const int keyUsage = DerGetValue(der, certpath::kKeyUsage, &firstBits, len, 1);
    // There are three outcomes. With no key usage, any result but a read counts as agreement. With
    // an empty bit list, the read is DER_OK with len 0. Otherwise the read is DER_OK for one byte
    // of bits and DER_TRUNCATED for more, and the first byte must match in both cases.
    if (!facts->keyUsageBits) {
        EXPECT_TRUE(keyUsage != DER_OK && keyUsage != DER_TRUNCATED) << "key usage where OpenSSL sees none";
    } else if (facts->keyUsageBits->empty()) {
        EXPECT_EQ(keyUsage, DER_OK);
        EXPECT_EQ(len, 0);
    } else {
        EXPECT_EQ(keyUsage, facts->keyUsageBits->size() == 1 ? DER_OK : DER_TRUNCATED);
        EXPECT_EQ(firstBits, facts->keyUsageBits->front()) << "key usage";
    }

    // An absent subject key identifier comes back from DerGetBytes as an empty selection, and
    // value_or turns OpenSSL's absent one into the same empty bytes.
    EXPECT_EQ(DerGetBytes(der, certpath::kSubjectKeyId), facts->keyIdentifier.value_or(TBytes{}))
        << "subject key identifier";
}

// DER_FIXTURES_DIR names the folder that holds the made .der files.
std::string Fixture(const std::string& name)
{
    return std::string(DER_FIXTURES_DIR) + "/" + name;
}

// Each fixture is made to take one branch of the paths; the table keeps it doing so.
TEST(CertificatePaths, AgreeWithOpenSslOnMadeCertificates)
{
    // The table records each fixture's expected result for key usage, subject key identifier and
    // time encoding. If a fixture is regenerated and starts taking another branch, the table
    // catches it.
    const struct {
        const char* file;
        int keyUsage;        // result of the key usage read with a one-byte maximum
        bool keyIdentifier;  // a subject key identifier is found
        std::uint8_t timeTag;
    } cases[] = {
        {"rsa-ku-ski.der", DER_OK, true, 0x17},           {"ec256-ku2-ski.der", DER_TRUNCATED, true, 0x17},
        {"ec384-ski-only.der", DER_MISMATCH, true, 0x17}, {"dsa-ku-only.der", DER_OK, false, 0x17},
        {"ec521-generalized.der", DER_OK, true, 0x18},    {"ec256-v1.der", DER_END, false, 0x17},
        {"ec384-issued.der", DER_OK, true, 0x17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const TBytes der = ReadFile(Fixture(c.file));
        ASSERT_FALSE(der.empty());
        ExpectSixPathsAgreeWithOpenSsl(der);

        std::uint8_t bits = 0;
        int len = 0;
        EXPECT_EQ(DerGetValue(der, certpath::kKeyUsage, &bits, len, 1), c.keyUsage);
        EXPECT_EQ(DerGetBytes(der, certpath::kSubjectKeyId).empty(), !c.keyIdentifier);
        int pos = -1;
        ASSERT_EQ(DerLocate(der, certpath::kNotAfter, pos, len), DER_OK);
        // A time's contents are short enough for a one-byte length, so its tag sits two bytes
        // before pos: 0x17 is UTCTime and 0x18 is GeneralizedTime.
        EXPECT_EQ(der[static_cast<std::size_t>(pos) - 2], c.timeTag);
    }
    // On this certificate the issuer and the subject are different names, so the two paths must
    // select different bytes.
    const TBytes issued = ReadFile(Fixture("ec384-issued.der"));
    EXPECT_NE(DerGetBytes(issued, certpath::kIssuer), DerGetBytes(issued, certpath::kSubject));
}

TEST(CertificatePaths, AgreeWithOpenSslOnEveryCaCertificate)
{
    // Each entry pairs a file name, used for the trace, with the certificate's DER bytes.
    const auto certificates = ReadPemFolder(CA_CERTIFICATES_DIR);
    if (certificates.empty())
        GTEST_SKIP() << "no CA certificates installed in " << CA_CERTIFICATES_DIR;
    for (const auto& [name, der] : certificates) {
        SCOPED_TRACE(name);
        ExpectSixPathsAgreeWithOpenSsl(der);
    }
}

// Cut short anywhere, a certificate never yields a selection that reaches past its end.
TEST(CertificatePaths, TruncatedCertificatesSelectNothingPastTheirEnd)
{
    const std::string_view paths[] = {certpath::kIssuer,           certpath::kSubject,  certpath::kNotAfter,
                                      certpath::kSubjectPublicKey, certpath::kKeyUsage, certpath::kSubjectKeyId};
    const TBytes whole = ReadFile(Fixture("rsa-ku-ski.der"));
    ASSERT_FALSE(whole.empty());
    // Every prefix is tried, from empty up to one byte short of the whole certificate.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const TBytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
        for (const std::string_view path : paths) {
            int pos = -1;
            int len = 0;
            const int located = DerLocate(cut, path, pos, len);
            // A walk can succeed and still select nothing, with pos -1, so only real selections
            // are checked against the cut size.
            if (located == DER_OK && pos >= 0) {
                EXPECT_LE(pos + len, static_cast<int>(size)) << path << " at size " << size;
            }
            EXPECT_LE(DerGetBytes(cut, path).size(), size);
        }
        // The outer SEQUENCE's length no longer fits: every path stops at once.
        int pos = -1;
        int len = 0;
        EXPECT_EQ(DerLocate(cut, certpath::kIssuer, pos, len), DER_END) << "size " << size;
    }
}

}  // namespace
