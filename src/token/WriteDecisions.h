// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <vector>

#include "token/WritePlan.h"

// The decisions a write plan is made of, each from plain values, in the order PlanWrite takes
// them: the pair, the identifier it ends under, its private key, its certificates, the steps.

// The pair's public key: the first with the record's key value that does not hold cert yet
// (one key stored as two pairs), else the first with it. Raises ECertWriteError (FindKeys)
// when the token has none.
const TPublicKeyObject& PairPublicKey(const TWriteFacts& facts, const TKeyRecord& record, const TBytes& cert);

struct TTargetId {
    TBytes id;
    TIdOutcome outcome = TIdOutcome::Aligned;
};

// Where the pair and the certificate are to end, before any limit: under the record's key
// identifier, unless it has none or another pair has it; then under the public key's own.
TTargetId ChooseTargetId(const TWriteFacts& facts, const TKeyRecord& record, const TPublicKeyObject& publicKey);

// Whether a public key or a certificate under id shows another key pair there.
bool IdShowsAnotherPair(const TWriteFacts& facts, const TBytes& id, const TPublicKeyObject& publicKey);

// Whether another key pair has id: a public key of its own, a certificate of another public
// key, or a private key of another modulus. A private key whose material the token does not
// show counts as the pair's own only beside a certificate of the pair under id: the renewal
// that an interrupted write left there before it moved the private key.
bool IdTakenByAnotherPair(const TWriteFacts& facts, const TBytes& id, const TPublicKeyObject& publicKey);

// The private key under id when it needs no comparing of moduli: the only one there, with no
// other pair's public key under id. None where id has several, or none.
const TPrivateKeyObject* OnlyPrivateKeyUnder(const TWriteFacts& facts, const TBytes& id,
                                             const TPublicKeyObject& publicKey);

// The private key under the public key's identifier; where several pairs share it, the one
// with the public key's modulus. Else one that an interrupted write left under target.
// Raises ECertWriteError (FindKeys) when there is none or it cannot be told from another's.
const TPrivateKeyObject& PairPrivateKey(const TWriteFacts& facts, const TPublicKeyObject& publicKey,
                                        const TBytes& target);

// The pair's certificates under its own identifier or under renewalId (where an interrupted
// write may have left the renewal): one equal to cert under target is taken as the new one,
// the others are old.
struct TCertificateChoice {
    std::optional<CK_OBJECT_HANDLE> reused;
    std::vector<TCertificateObject> old;
};
TCertificateChoice ChooseCertificates(const std::vector<TCertificateObject>& certificates,
                                      const TPublicKeyObject& publicKey, const TBytes& renewalId, const TBytes& target,
                                      const TBytes& cert);

// The steps that bring the pair to target with the chosen certificates, in the order a write
// runs them (see WriteOrder.cpp for why).
std::vector<TPlannedStep> OrderSteps(const TPublicKeyObject& publicKey, const TPrivateKeyObject& privateKey,
                                     const TBytes& target, const TCertificateChoice& certificates,
                                     const TWriteLimits& limits);
