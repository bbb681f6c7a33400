// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <vector>

#include "common/KeyRecord.h"
#include "token/CertWrite.h"
#include "token/TokenObjects.h"

// What a write needs to know of the token, as plain values: the keys, the certificates under
// the identifiers the write looks at (those of the public keys with the record's key value,
// and the record's identifier), and the modulus of a private key, asked only where a pair
// has to be told from another.
struct TWriteFacts {
    std::vector<TPublicKeyObject> publicKeys;
    std::vector<TPrivateKeyObject> privateKeys;
    std::vector<TCertificateObject> certificates;
    std::function<TBytes(const TPrivateKeyObject&)> modulus;
};

// One step of a write, in the order the steps run.
struct TPlannedStep {
    enum TKind {
        ChangeId,            // the key handle moves from the identifier from to id
        CreateCertificate,   // the new certificate, under id
        ReuseCertificate,    // an equal one an interrupted write left, handle
        RemoveCertificates,  // the plan's old certificates, each kept first
        Verify,              // the new certificate read back under id
    };
    TKind kind;
    TWriteStep step;  // names the step in a refusal
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    TBytes id;
    TBytes from;
};

struct TWritePlan {
    CK_OBJECT_HANDLE publicKey = CK_INVALID_HANDLE;
    CK_OBJECT_HANDLE privateKey = CK_INVALID_HANDLE;
    TBytes target;  // the identifier the pair and the certificate end under
    TIdOutcome outcome = TIdOutcome::Aligned;
    // The pair's other certificates, removed by RemoveCertificates, or before the new one
    // is created again where the token refuses it beside them.
    std::vector<TCertificateObject> oldCertificates;
    std::vector<TPlannedStep> steps;
};

// The steps that store the certificate record.cert (its DER element) beside the key pair
// whose public key value is record.pubkey, moving the pair to record.kid. keepOwnId plans
// the write again under the pair's own identifier, for a token that refused to change one.
// Raises ECertWriteError (FindKeys) when the pair cannot be found or told from another.
[[nodiscard]] TWritePlan PlanWrite(const TWriteFacts& facts, const TKeyRecord& record, const TBytes& cert,
                                   bool keepOwnId = false);
