#pragma once
#include <string>

#include "common/Bytes.h"

// What a person reads of a certificate to tell it apart.
struct TCertFacts {
    std::string commonName;  // the subject's commonName as stored; empty when it has none
    std::string notAfter;    // YYYY-MM-DD; empty when unreadable
    bool selfIssued = false;
};

TCertFacts ReadCertFacts(const TBytes& cert);
