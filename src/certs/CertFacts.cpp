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
    const auto day = sys_days(year{1899} / December / 30) + days(static_cast<int>(std::floor(dateTime)));
    const year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}
}

TCertFacts ReadCertFacts(const TBytes& cert)
{
    TCertFacts facts;
    const TBytes name = DerGetBytes(cert, certpath::kSubjectCommonName);
    facts.commonName.assign(name.begin(), name.end());
    double notAfter = 0;
    if (DerGetTime(cert, certpath::kNotAfter, notAfter) == DER_OK)
        facts.notAfter = DateText(notAfter);
    facts.selfIssued = IsSelfIssued(cert);
    return facts;
}
