// SPDX-License-Identifier: Apache-2.0
#include "certs/Matching.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "Fixtures.h"
#include "der/DerCodec.h"
#include "der/CertPaths.h"

namespace {

// The token's key value must appear in the certificate bytes as one contiguous run, forwards or
// reversed. {3, 4} is found at offset 2; {4, 3} only reversed; {2, 4} is not contiguous; and six
// bytes cannot fit in five.
TEST(PublicKeyMatches, ForwardsOrReversedAnywhere)
{
    const TBytes cert = {1, 2, 3, 4, 5};
    struct TCase {
        TBytes token;
        bool matches;
    };
    const std::vector<TCase> cases = {
        {{1}, true},
        {{5}, true},
        {{9}, false},
        {{3, 4}, true},
        {{4, 3}, true},
        {{2, 4}, false},
        {{5, 4, 3}, true},
        {{1, 2, 3, 4, 5}, true},
        {{5, 4, 3, 2, 1}, true},
        {{1, 2, 3, 4, 5, 6}, false},
        {{}, false},  // an empty value would be found everywhere
    };
    for (const auto& c : cases)
        EXPECT_EQ(PublicKeyMatches(cert.data(), 5, c.token.data(), static_cast<std::int32_t>(c.token.size())),
                  c.matches)
            << testing::PrintToString(c.token);
    // A zero certificate length finds nothing, even a byte the buffer holds.
    const std::uint8_t one = 1;
    EXPECT_FALSE(PublicKeyMatches(cert.data(), 0, &one, 1));
}

// The certificate with one digit of its notAfter replaced, so that it cannot be decoded.
TBytes WithBadNotAfter(const std::string& name)
{
    // DerLocate gives the position and length of notAfter. Overwriting the byte at pos with 'X'
    // breaks the time while keeping every length intact.
    TBytes cert = Fixture(name);
    int pos = -1, len = 0;
    EXPECT_EQ(DerLocate(cert, certpath::kNotAfter, pos, len), DER_OK);
    cert[static_cast<std::size_t>(pos)] = 'X';
    return cert;
}

// The rule the cases fix: with no current certificate, any fresh one is newer. An identical one is
// not newer but sets someEquals. CA-issued beats self-issued whatever the dates, and self-issued
// beats CA-issued only with a later notAfter. Within one kind, only a strictly later notAfter
// wins. An unreadable fresh notAfter never wins, and an unreadable current one loses to a readable
// fresh one.
TEST(IsNewerCertificate, ReplacementRule)
{
    struct TCase {
        std::string what;
        TBytes fresh;
        TBytes current;
        bool newer;
        bool equal;
    };
    const auto F = Fixture;
    const std::vector<TCase> cases = {
        {"token holds none", F("rsa-ca-t1.der"), {}, true, false},
        {"identical", F("rsa-ca-t2.der"), F("rsa-ca-t2.der"), false, true},
        {"CA-issued over self-issued, earlier", F("rsa-ca-t1.der"), F("rsa-self-t3.der"), true, false},
        {"CA-issued, same notAfter", F("rsa-ca-t2b.der"), F("rsa-ca-t2.der"), false, false},
        {"CA-issued, later", F("rsa-ca-t3.der"), F("rsa-ca-t2.der"), true, false},
        {"CA-issued, earlier", F("rsa-ca-t1.der"), F("rsa-ca-t2.der"), false, false},
        {"self-issued, same notAfter", F("rsa-self-t2b.der"), F("rsa-self-t2.der"), false, false},
        {"self-issued, later", F("rsa-self-t3.der"), F("rsa-self-t2.der"), true, false},
        {"self-issued, earlier", F("rsa-self-t2.der"), F("rsa-self-t3.der"), false, false},
        {"self-issued over CA-issued, later", F("rsa-self-t3.der"), F("rsa-ca-t2.der"), true, false},
        {"self-issued over CA-issued, earlier", F("rsa-self-t2.der"), F("rsa-ca-t3.der"), false, false},
        {"new notAfter unreadable", WithBadNotAfter("rsa-ca-t3.der"), F("rsa-ca-t1.der"), false, false},
        {"current notAfter unreadable", F("rsa-ca-t1.der"), WithBadNotAfter("rsa-ca-t3.der"), true, false},
        {"both notAfter unreadable", WithBadNotAfter("rsa-ca-t3.der"), WithBadNotAfter("rsa-ca-t2.der"), false, false},
        {"new is no certificate", {0x30, 0x00}, F("rsa-ca-t1.der"), false, false},
    };
    for (const auto& c : cases) {
        // Reset per case so each flag reflects only its own call.
        bool someEquals = false;
        EXPECT_EQ(IsNewerCertificate(c.fresh, c.current, someEquals), c.newer) << c.what;
        EXPECT_EQ(someEquals, c.equal) << c.what;
    }
    // Starting true with a pair that is not identical shows the call never clears the flag.
    bool someEquals = true;
    IsNewerCertificate(Fixture("rsa-ca-t3.der"), Fixture("rsa-ca-t2.der"), someEquals);
    EXPECT_TRUE(someEquals) << "only matching sets it back";
}

// Builds a key record from fixture values, with an optional current certificate. The kid 0xEE is a
// marker that shows whether matching overwrote it.
TKeyRecord Key(const std::string& pubkeyFixture, const std::string& certFixture = "")
{
    TKeyRecord key;
    key.pubkey = Fixture(pubkeyFixture);
    if (!certFixture.empty())
        key.cert = Fixture(certFixture);
    key.kid = {0xEE};
    return key;
}

struct TMatchCase {
    std::string what;
    std::vector<TKeyRecord> keys;
    std::vector<std::string> certs;
    // Fixture names expected in each key's params after matching.
    std::vector<std::string> chosen;  // per key, "" for none
    bool someEquals;
};

// MatchCertificates copies the chosen certificate into each key's params, or leaves them empty.
// From the cases: notAfter ties go to the certificate later in the folder, and folder order
// otherwise does not matter. CA-issued outranks a later self-issued one, an unreadable expiry
// ranks last, and one certificate can serve two keys with the same value.
TEST(MatchCertificates, ChoosesPerKey)
{
    const std::vector<TMatchCase> cases = {
        {"no certificate on the token: the newest fitting one",
         {Key("rsa.modulus")},
         {"rsa-ca-t2.der", "rsa-ca-t1.der"},
         {"rsa-ca-t2.der"},
         false},
        {"identical to the token's", {Key("rsa.modulus", "rsa-ca-t2.der")}, {"rsa-ca-t2.der"}, {""}, true},
        {"identical, but to a key it does not fit",
         {Key("ec256.point", "rsa-ca-t2.der")},
         {"rsa-ca-t2.der"},
         {""},
         false},
        {"a later expiry earlier in the folder wins",
         {Key("rsa.modulus", "rsa-ca-t1.der")},
         {"rsa-ca-t3.der", "rsa-ca-t2.der"},
         {"rsa-ca-t3.der"},
         false},
        {"a later expiry later in the folder wins",
         {Key("rsa.modulus", "rsa-ca-t1.der")},
         {"rsa-ca-t2.der", "rsa-ca-t3.der"},
         {"rsa-ca-t3.der"},
         false},
        {"equally new: the last in the folder",
         {Key("rsa.modulus", "rsa-ca-t1.der")},
         {"rsa-ca-t2b.der", "rsa-ca-t2.der"},
         {"rsa-ca-t2.der"},
         false},
        {"equally new, the other order",
         {Key("rsa.modulus", "rsa-ca-t1.der")},
         {"rsa-ca-t2.der", "rsa-ca-t2b.der"},
         {"rsa-ca-t2b.der"},
         false},
        {"CA-issued ranks above a later self-issued one",
         {Key("rsa.modulus")},
         {"rsa-ca-t1.der", "rsa-self-t3.der"},
         {"rsa-ca-t1.der"},
         false},
        {"CA-issued ranks above an earlier-listed later self-issued one",
         {Key("rsa.modulus")},
         {"rsa-self-t3.der", "rsa-ca-t1.der"},
         {"rsa-ca-t1.der"},
         false},
        {"an unreadable expiry ranks last",
         {Key("rsa.modulus")},
         {"rsa-ca-t2.der", "bad-t3"},
         {"rsa-ca-t2.der"},
         false},
        {"older ones pass by",
         {Key("rsa.modulus", "rsa-ca-t2.der")},
         {"rsa-ca-t3.der", "rsa-ca-t1.der"},
         {"rsa-ca-t3.der"},
         false},
        {"each key its own",
         {Key("rsa.modulus"), Key("ec256.point"), Key("ec521.point")},
         {"ec-ku-c0.der", "ec521-ca.der", "rsa-ca-t2.der"},
         {"rsa-ca-t2.der", "ec-ku-c0.der", "ec521-ca.der"},
         false},
        {"one certificate for two keys with one value",
         {Key("rsa.modulus"), Key("rsa.modulus")},
         {"rsa-ca-t2.der"},
         {"rsa-ca-t2.der", "rsa-ca-t2.der"},
         false},
        {"key value stored backwards in the certificate",
         {Key("rsa.modulus")},
         {"rsa-reversed.der"},
         {"rsa-reversed.der"},
         false},
        {"nothing fits", {Key("ec521.point")}, {"rsa-ca-t2.der", "ec-ku-c0.der"}, {""}, false},
    };
    // Taken by copy because MatchCertificates writes into the keys.
    for (auto c : cases) {
        std::vector<TBytes> certs;
        for (const auto& name : c.certs)
            certs.push_back(name == "bad-t3" ? WithBadNotAfter("rsa-ca-t3.der") : Fixture(name));
        // Starts opposite to the expected value, so a pass shows the call itself set or cleared
        // the flag.
        bool someEquals = !c.someEquals;
        MatchCertificates(c.keys, certs, someEquals, kFixturesValid);
        EXPECT_EQ(someEquals, c.someEquals) << c.what;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            const TBytes expected = c.chosen[i].empty() ? TBytes() : Fixture(c.chosen[i]);
            EXPECT_EQ(c.keys[i].params, expected) << c.what << ", key " << i;
        }
    }
}

// Per key, the report gives the index of the chosen certificate (-1 for none), why it was chosen
// or passed over, and whether any certificate carries the key. For instance, the key holding
// rsa-ca-t2 gets index 1, rsa-ca-t3, by LaterNotAfter.
TEST(MatchCertificates, ReportsWhyEachKeyGetsACertificateOrNone)
{
    using C = TCertComparison;
    struct TCase {
        std::string what;
        TKeyRecord key;
        int chosen;
        C comparison;
        bool fits;
    };
    const std::vector<std::string> names = {"rsa-ca-t1.der", "rsa-ca-t3.der", "ec-ku-c0.der", "ca.der"};
    const std::vector<TCase> cases = {
        {"new", Key("rsa.modulus"), 1, C::NoCurrent, true},
        {"CA-issued over self-issued", Key("rsa.modulus", "rsa-self-t3.der"), 1, C::CaIssuedOverSelfIssued, true},
        {"later notAfter", Key("rsa.modulus", "rsa-ca-t2.der"), 1, C::LaterNotAfter, true},
        {"identical", Key("ec256.point", "ec-ku-c0.der"), -1, C::Identical, true},
        {"older", Key("ec256.point", "rsa-ca-t3.der"), -1, C::NotNewer, true},
        {"no certificate carries the key", Key("ec521.point"), -1, C::NotNewer, false},
    };
    std::vector<TBytes> certs;
    for (const auto& name : names)
        certs.push_back(Fixture(name));
    std::vector<TKeyRecord> keys;
    for (const TCase& c : cases)
        keys.push_back(c.key);
    bool someEquals = false;
    const TMatchReport report = MatchCertificates(keys, certs, someEquals, kFixturesValid);
    ASSERT_EQ(report.keys.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(report.keys[i].chosen, cases[i].chosen) << cases[i].what;
        EXPECT_EQ(report.keys[i].comparison, cases[i].comparison) << cases[i].what;
        EXPECT_EQ(report.keys[i].fits, cases[i].fits) << cases[i].what;
    }
    // Each certificate as weighed for the first key it carries, or chosen for any.
    const std::vector<std::pair<TCertUse, int>> uses = {
        {TCertUse::Outranked, 0}, {TCertUse::Chosen, 0}, {TCertUse::Identical, 3}, {TCertUse::NoKey, -1}};
    for (std::size_t c = 0; c < certs.size(); ++c) {
        EXPECT_EQ(report.certs[c].use, uses[c].first) << names[c];
        EXPECT_EQ(report.certs[c].key, uses[c].second) << names[c];
    }
}

// Fixtures run out in turn: t1 after 2030-01-01, t2 after 2031-01-01. None is valid before 2025.
TEST(MatchCertificates, ExpiredCertificatesAreNeverChosenNorHideValidOnes)
{
    struct TCase {
        std::string what;
        double now;
        TKeyRecord key;
        std::vector<std::string> certs;
        std::string chosen;  // "" for none
        int expired;         // the key's expired certificate that would have been newer, or -1
        std::vector<TCertUse> uses;
    };
    // At t1Over only t1 has run out; at t2Over t2 has too, while t3 stays valid.
    const double t1Over = Midnight(2030, 6, 1), t2Over = Midnight(2031, 6, 1);
    using U = TCertUse;
    const std::vector<TCase> cases = {
        {"expired onto a key without a certificate",
         t1Over,
         Key("rsa.modulus"),
         {"rsa-ca-t1.der"},
         "",
         0,
         {U::Expired}},
        {"an expired CA-issued one does not hide a valid self-issued one",
         t1Over,
         Key("rsa.modulus"),
         {"rsa-ca-t1.der", "rsa-self-t2.der"},
         "rsa-self-t2.der",
         0,
         {U::Expired, U::Chosen}},
        {"the valid one of two renewals",
         t2Over,
         Key("rsa.modulus", "rsa-self-t2.der"),
         {"rsa-ca-t3.der", "rsa-ca-t2.der"},
         "rsa-ca-t3.der",
         1,
         {U::Chosen, U::Expired}},
        {"expired and older than the token's",
         t1Over,
         Key("rsa.modulus", "rsa-ca-t2.der"),
         {"rsa-ca-t1.der"},
         "",
         -1,
         {U::Expired}},
        {"expired and the token's own",
         t1Over,
         Key("rsa.modulus", "rsa-ca-t1.der"),
         {"rsa-ca-t1.der"},
         "",
         -1,
         {U::Identical}},
        {"not yet valid: still chosen",
         Midnight(2024, 6, 1),
         Key("rsa.modulus", "rsa-ca-t1.der"),
         {"rsa-ca-t2.der"},
         "rsa-ca-t2.der",
         -1,
         {U::Chosen}},
    };
    for (const TCase& c : cases) {
        std::vector<TKeyRecord> keys = {c.key};
        std::vector<TBytes> certs;
        for (const std::string& name : c.certs)
            certs.push_back(Fixture(name));
        bool someEquals = false;
        const TMatchReport report = MatchCertificates(keys, certs, someEquals, c.now);
        EXPECT_EQ(keys[0].params, c.chosen.empty() ? TBytes() : Fixture(c.chosen)) << c.what;
        // expired names the certificate that would have won had it still been valid, or -1 when it
        // would not have been newer anyway.
        EXPECT_EQ(report.keys[0].expired, c.expired) << c.what;
        for (std::size_t i = 0; i < certs.size(); ++i)
            EXPECT_EQ(report.certs[i].use, c.uses[i]) << c.what << ", " << c.certs[i];
    }
}

TEST(MatchCertificates, KeyValuesOfOddShapes)
{
    // Odd values from the cases: values under three bytes and an empty long-form OCTET STRING
    // match nothing, a three-byte value is compared by its last byte alone, and a value longer
    // than the key element never matches.
    const TBytes cert = Fixture("rsa-ca-t2.der");
    // Two zero bytes, then as many 0x30 bytes as the whole certificate, so even the part after the
    // first two bytes is longer than any element inside it.
    TBytes tooLong = {0, 0};
    tooLong.resize(2 + cert.size(), 0x30);
    struct TCase {
        std::string what;
        TBytes pubkey;
        bool matches;
    };
    const std::vector<TCase> cases = {
        {"empty", {}, false},
        {"two bytes", {0x04, 0x01}, false},
        {"empty OCTET STRING, long-form length", {0x04, 0x81, 0x00}, false},
        // The BIT STRING's own tag 0x03 is inside the compared element.
        {"three bytes: the last one alone", {0xAA, 0xBB, 0x03}, true},
        {"longer than the element", tooLong, false},
    };
    for (const auto& c : cases) {
        std::vector<TKeyRecord> keys(1);
        keys[0].pubkey = c.pubkey;
        bool someEquals = false;
        MatchCertificates(keys, {cert}, someEquals, kFixturesValid);
        EXPECT_EQ(!keys[0].params.empty(), c.matches) << c.what;
    }
}

// The stale params and the true flag are cleared before matching. The empty SEQUENCE is skipped,
// and ec-ku-c0 does not carry the RSA key, so nothing is chosen.
TEST(MatchCertificates, StartsAfreshAndSkipsWhatIsNoCertificate)
{
    std::vector<TKeyRecord> keys = {Key("rsa.modulus")};
    keys[0].params = {1, 2, 3};
    keys[0].encAllow = true;
    bool someEquals = true;
    MatchCertificates(keys, {TBytes{0x30, 0x00}, Fixture("ec-ku-c0.der")}, someEquals, kFixturesValid);
    EXPECT_TRUE(keys[0].params.empty());
    EXPECT_FALSE(someEquals);
    EXPECT_EQ(keys[0].kid, TBytes{0xEE}) << "kept without a choice";
    EXPECT_TRUE(keys[0].encAllow) << "kept without a choice";
}

// The subject key identifier as libcrypto reads it, empty when there is none.
TBytes WitnessKeyId(const TBytes& der)
{
    // d2i_X509 moves p forward and returns null on a parse failure, which yields an empty result
    // here.
    const unsigned char* p = der.data();
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
    const ASN1_OCTET_STRING* id = cert ? X509_get0_subject_key_id(cert.get()) : nullptr;
    if (id == nullptr)
        return {};
    return TBytes(ASN1_STRING_get0_data(id), ASN1_STRING_get0_data(id) + ASN1_STRING_length(id));
}

// Once a certificate is chosen, encAllow is taken from its key usage and kid from its subject key
// identifier. encAllow starts inverted, so each expected value must have been written by the call.
TEST(MatchCertificates, KeyIdentifierAndKeyUsage)
{
    const std::map<std::string, bool> encAllow = {
        {"ec-ku-c0.der", false},       {"ec-ku-08.der", true}, {"ec-ku-10.der", true},   {"ec-ku-20.der", true},
        {"ec-ku-two-bytes.der", true}, {"ec-v1.der", true},    {"ec-no-ski.der", false},
    };
    for (const auto& [name, allowed] : encAllow) {
        const TBytes cert = Fixture(name);
        std::vector<TKeyRecord> keys = {Key("ec256.point")};
        keys[0].encAllow = !allowed;
        bool someEquals = false;
        MatchCertificates(keys, {cert}, someEquals, kFixturesValid);
        ASSERT_EQ(keys[0].params, cert) << name;
        EXPECT_EQ(keys[0].encAllow, allowed) << name;
        EXPECT_EQ(keys[0].kid, WitnessKeyId(cert)) << name;
    }
    // Confirms the fixtures really differ: ec-no-ski has no identifier, so its case checks an
    // empty kid.
    EXPECT_TRUE(WitnessKeyId(Fixture("ec-no-ski.der")).empty());
    EXPECT_FALSE(WitnessKeyId(Fixture("ec-ku-c0.der")).empty());
}

}  // namespace
