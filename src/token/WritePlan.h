// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <vector>

#include "common/KeyRecord.h"
#include "token/CertWrite.h"
#include "token/TokenObjects.h"

// What a write needs to know of the token, as plain values: the keys, the certificates under
// the identifiers the write looks at (those of the public keys with the record's key value,
// and the record's identifier), and, read before the plan is made, the modulus of each private
// key that ModuliToRead names (TPrivateKeyObject::modulus; empty where the token shows none).
struct TWriteFacts {
    std::vector<TPublicKeyObject> publicKeys;
    std::vector<TPrivateKeyObject> privateKeys;
    std::vector<TCertificateObject> certificates;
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

// What earlier tries of the same write learnt of the token. Each is learnt once, from a
// refusal whose changes were all taken back.
struct TWriteLimits {
    bool keepOwnId = false;    // a key's identifier cannot change: the pair keeps its own
    bool removeFirst = false;  // the new certificate is refused beside the old ones
};

struct TWritePlan {
    CK_OBJECT_HANDLE publicKey = CK_INVALID_HANDLE;
    CK_OBJECT_HANDLE privateKey = CK_INVALID_HANDLE;
    TBytes target;  // the identifier the pair and the certificate end under
    TIdOutcome outcome = TIdOutcome::Aligned;
    // The pair's other certificates, removed by RemoveCertificates.
    std::vector<TCertificateObject> oldCertificates;
    std::vector<TPlannedStep> steps;
};

// The private keys whose modulus the plan for record.cert compares with the pair's: only where
// a private key has to be told from another pair's, which on most tokens is nowhere. Raises
// ECertWriteError (FindKeys) when the token has no public key with the record's key value.
[[nodiscard]] std::vector<CK_OBJECT_HANDLE> ModuliToRead(const TWriteFacts& facts, const TKeyRecord& record,
                                                         const TBytes& cert);

// The steps that store the certificate record.cert (its DER element) beside the key pair
// whose public key value is record.pubkey, moving the pair to record.kid, within limits.
// Raises ECertWriteError (FindKeys) when the pair cannot be found or told from another; it
// reads nothing, so it fails on nothing else.
//
// Every order of steps a write runs is one this function makes, from the token as facts show
// it at that moment. A write that is refused takes back what it changed and, where it may go
// another way, plans again from the token as it then is; it never goes on from a step after
// an undo, so no step assumes a state that an undo has changed.
[[nodiscard]] TWritePlan PlanWrite(const TWriteFacts& facts, const TKeyRecord& record, const TBytes& cert,
                                   const TWriteLimits& limits = {});
