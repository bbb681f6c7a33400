// SPDX-License-Identifier: Apache-2.0
#pragma once
// What OpenSSL reads from a certificate: the independent witness for the program's six paths.
#include <optional>
#include <string>
#include <vector>

#include "common/Bytes.h"

struct TCertificateFacts {
    TBytes issuer;                        // Name, DER
    TBytes subject;                       // Name, DER
    TBytes publicKeyElement;              // subjectPublicKey BIT STRING, DER
    double notAfter = 0;                  // days since 1899-12-30
    std::optional<TBytes> keyUsageBits;   // the KeyUsage BIT STRING's bytes
    std::optional<TBytes> keyIdentifier;  // the subjectKeyIdentifier's bytes
};

// Empty when OpenSSL cannot parse the certificate.
std::optional<TCertificateFacts> ReadWithOpenSsl(const TBytes& der);

// The DER of every certificate in a folder of PEM files, decoded by OpenSSL's PEM reader.
std::vector<std::pair<std::string, TBytes>> ReadPemFolder(const std::string& folder);
