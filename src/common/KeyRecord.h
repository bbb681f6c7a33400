// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>

#include "common/Bytes.h"

// One key pair on the token, with the certificate it holds and the candidate from the folder.
struct TKeyRecord {
    std::string algOid;  // key algorithm as a dotted OID, empty for unknown key types
    TBytes params;       // candidate certificate (DER) chosen by matching; empty when none
    TBytes privkey;      // unused; the record's layout is fixed
    TBytes pubkey;       // CKA_MODULUS, CKA_EC_POINT or (DSA) CKA_VALUE of the public key
    TBytes cert;         // the token's certificate; in the update list: the candidate
    TBytes kid;          // CKA_ID of the public key; after matching: the candidate's key identifier
    std::string name;    // CKA_LABEL of the public key (UTF-8)
    std::int32_t keylen = 0;
    bool encAllow = false;
};
