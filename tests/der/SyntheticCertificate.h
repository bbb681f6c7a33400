// SPDX-License-Identifier: Apache-2.0
#pragma once
// Certificates shaped by hand, for the structures openssl does not make (unique identifiers,
// odd extension lists). Their signature is not a real one.
#include <vector>

#include "common/Bytes.h"

struct TSyntheticOptions {
    bool version3 = true;
    bool uniqueIds = false;               // issuerUniqueID [1] and subjectUniqueID [2]
    std::vector<TBytes> extensions = {};  // whole Extension SEQUENCEs; none: no extensions field
};

TBytes SyntheticCertificate(const TSyntheticOptions& options);

extern const TBytes SYNTHETIC_ISSUER;
