// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>

#include "common/Bytes.h"

// What a person reads of a certificate to tell it apart.
struct TCertFacts {
    std::string commonName;  // the subject's commonName as stored; empty when it has none
    std::string notBefore;   // YYYY-MM-DD; empty when unreadable
    std::string notAfter;    // YYYY-MM-DD; empty when unreadable
    bool selfIssued = false;
    TBytes serialNumber;  // the INTEGER's content octets; empty when unreadable
};

TCertFacts ReadCertFacts(const TBytes& cert);

// Where a moment (a date-time number) falls in a certificate's validity. A date that cannot be
// read bounds nothing.
enum class TValidity { Current, NotYetValid, Expired };
TValidity ValidityAt(const TBytes& cert, double now);

// Whole days from now's day to the day of the certificate's notAfter, both in UTC (0 on its
// last day, negative once it is over); none when notAfter cannot be read.
std::optional<long> DaysLeftAt(const TBytes& cert, double now);
