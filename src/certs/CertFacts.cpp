// SPDX-License-Identifier: Apache-2.0
#include "certs/CertFacts.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "certs/Matching.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"

namespace {
// A date-time number counts days from 1899-12-30.
std::string DateText(double dateTime)
{
    using namespace std::chrono;
    // floor maps any time within a day to that day: 45000.75 gives 2023-03-15, and -0.5 gives
    // 1899-12-29.
    const auto day = sys_days(year{1899} / December / 30) + days(static_cast<int>(std::floor(dateTime)));
    const year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// A serial number is at most 20 octets, so its length fits the short form.
TBytes SerialNumberOf(const TBytes& cert)
{
    const TBytes integer = DerGetBytes(cert, certpath::kSerialNumber);
    // Only a short-form length equal to the rest is accepted: 02 03 01 00 01 yields 01 00 01,
    // while a long-form length gives empty.
    if (integer.size() < 3 || integer[1] >= 0x80 || integer[1] != integer.size() - 2)
        return {};
    return TBytes(integer.begin() + 2, integer.end());
}

std::string DateTextAt(const TBytes& cert, std::string_view path)
{
    double dateTime = 0;
    return DerGetTime(cert, path, dateTime) == DER_OK ? DateText(dateTime) : std::string();
}
}  // namespace

TCertFacts ReadCertFacts(const TBytes& cert)
{
    TCertFacts facts;
    const TBytes name = DerGetBytes(cert, certpath::kSubjectCommonName);
    // The name's bytes are copied without re-encoding.
    facts.commonName.assign(name.begin(), name.end());
    facts.notBefore = DateTextAt(cert, certpath::kNotBefore);
    facts.notAfter = DateTextAt(cert, certpath::kNotAfter);
    facts.selfIssued = IsSelfIssued(cert);
    facts.serialNumber = SerialNumberOf(cert);
    return facts;
}

TValidity ValidityAt(const TBytes& cert, double now)
{
    // Both dates belong to the validity: a certificate is good through its notAfter.
    double notAfter = 0, notBefore = 0;
    // The test is strict, so a moment equal to notAfter is still Current. Expiry is tested first
    // and wins even when notBefore is also later than now.
    if (DerGetTime(cert, certpath::kNotAfter, notAfter) == DER_OK && now > notAfter)
        return TValidity::Expired;
    if (DerGetTime(cert, certpath::kNotBefore, notBefore) == DER_OK && now < notBefore)
        return TValidity::NotYetValid;
    return TValidity::Current;
}

std::optional<long> DaysLeftAt(const TBytes& cert, double now)
{
    double notAfter = 0;
    if (DerGetTime(cert, certpath::kNotAfter, notAfter) != DER_OK)
        return std::nullopt;
    // Both values are floored, so this counts calendar days: a notAfter of 45000.2 and a now of
    // 44999.9 give 1, although they are less than a day apart.
    return static_cast<long>(std::floor(notAfter)) - static_cast<long>(std::floor(now));
}
