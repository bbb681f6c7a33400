// SPDX-License-Identifier: Apache-2.0
#include "certs/CertFacts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixtures.h"

namespace {

// Per fixture: the common name, both validity dates as YYYY-MM-DD text and the self-issued flag.
// ca.der is the only self-issued CA here, and rsa-self-t3 the only self-issued leaf.
TEST(ReadCertFacts, NameExpiryAndIssuer)
{
    struct TCase {
        std::string fixture;
        std::string commonName;
        std::string notBefore;
        std::string notAfter;
        bool selfIssued;
    };
    const std::vector<TCase> cases = {
        {"rsa-ca-t1.der", "rsa-ca-t1", "2025-01-01", "2030-01-01", false},
        {"rsa-self-t3.der", "rsa-self-t3", "2025-01-01", "2032-01-01", true},
        {"ec521-ca.der", "ec521-ca", "2025-01-01", "2031-01-01", false},
        {"ca.der", "Test CA", "2026-12-17", "2036-12-14", true},
    };
    for (const TCase& c : cases) {
        const TCertFacts facts = ReadCertFacts(Fixture(c.fixture));
        EXPECT_EQ(facts.commonName, c.commonName) << c.fixture;
        EXPECT_EQ(facts.notBefore, c.notBefore) << c.fixture;
        EXPECT_EQ(facts.notAfter, c.notAfter) << c.fixture;
        EXPECT_EQ(facts.selfIssued, c.selfIssued) << c.fixture;
    }
}

// Covers the skeleton, empty input and an empty SEQUENCE. None gives a readable name or date, so
// each fact stays empty.
TEST(ReadCertFacts, WhatCannotBeReadStaysEmpty)
{
    // Certificate and TBSCertificate with a serial number, empty names and validity, and a key.
    const TBytes skeleton = {0x30, 0x14, 0x30, 0x12, 0x02, 0x01, 0x01, 0x30, 0x00, 0x30, 0x00,
                             0x30, 0x00, 0x30, 0x00, 0x30, 0x05, 0x30, 0x00, 0x03, 0x01, 0x00};
    for (const TBytes& cert : {skeleton, TBytes{}, TBytes{0x30, 0x00}}) {
        const TCertFacts facts = ReadCertFacts(cert);
        EXPECT_TRUE(facts.commonName.empty());
        EXPECT_TRUE(facts.notBefore.empty());
        EXPECT_TRUE(facts.notAfter.empty());
        // With no bound to compare against, ValidityAt falls back to Current rather than Expired.
        EXPECT_EQ(ValidityAt(cert, kFixturesValid), TValidity::Current) << "no date bounds it";
    }
}

// rsa-ca-t1 is valid from 2025-01-01 00:00:00 through 2030-01-01 00:00:00.
TEST(ValidityAt, BothEndsBelongToTheValidity)
{
    const TBytes cert = Fixture("rsa-ca-t1.der");
    // Date-time numbers count days, so one second is 1/86400 of a day.
    const double second = 1.0 / 86400;
    struct TCase {
        double now;
        TValidity validity;
    };
    // These cases sit on and one second outside each bound. Both bounds give Current, so the check
    // includes both ends.
    const std::vector<TCase> cases = {
        {Midnight(2025, 1, 1) - second, TValidity::NotYetValid},
        {Midnight(2025, 1, 1), TValidity::Current},
        {Midnight(2030, 1, 1), TValidity::Current},
        {Midnight(2030, 1, 1) + second, TValidity::Expired},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ValidityAt(cert, c.now), c.validity) << c.now;
}

}  // namespace
