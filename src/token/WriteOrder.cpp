// SPDX-License-Identifier: Apache-2.0
#include "token/WriteDecisions.h"

// Order of the steps, for an identifier change from old to new:
//   1. create the new certificate under new        (pair whole; the new certificate waits)
//   2. move the private key to new                  (pair split until step 4)
//   3. remove the pair's old certificates
//   4. move the public key to new                   (pair whole under new)
// Each certificate is handed to the keeper before it is removed.
// The public key moves last because the next run finds the pair by it: whatever call an
// interruption stops at, the pair still shows its old state to the next run (old
// certificate, or none after step 3), so that run writes again, finds the private key and
// the new certificate waiting under new, and finishes. Keeping the old certificate until
// the private key has moved makes every refusal before step 3 cheap to undo.
// A token that refuses the new certificate beside the old ones gets step 3 first: the
// pair stays whole under old, without a certificate until step 1.
//
// A pair that stays under its own identifier first takes back a private key that an
// interrupted write moved. A renewal that an interrupted write left is taken as it is, so
// nothing is created, and nothing needs removing before it.
std::vector<TPlannedStep> OrderSteps(const TPublicKeyObject& publicKey, const TPrivateKeyObject& privateKey,
                                     const TBytes& target, const TCertificateChoice& certificates,
                                     const TWriteLimits& limits)
{
    std::vector<TPlannedStep> steps;
    auto add = [&](TPlannedStep::TKind kind, TWriteStep step, CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE,
                   const TBytes& from = {}) {
        steps.push_back({kind, step, handle, target, from});
    };
    auto moveKey = [&](TWriteStep step, const auto& key) {
        if (!SameBytes(key.id, target))
            add(TPlannedStep::ChangeId, step, key.handle, key.id);
    };
    auto removeOld = [&] {
        if (!certificates.old.empty())
            add(TPlannedStep::RemoveCertificates, TWriteStep::RemoveOldCertificate);
    };
    const bool pairMoves = !SameBytes(target, publicKey.id);
    const bool removeFirst = limits.removeFirst && !certificates.reused;

    if (!pairMoves)
        moveKey(TWriteStep::ChangePrivateKeyId, privateKey);
    if (removeFirst)
        removeOld();
    if (certificates.reused)
        add(TPlannedStep::ReuseCertificate, TWriteStep::CreateCertificate, *certificates.reused);
    else
        add(TPlannedStep::CreateCertificate, TWriteStep::CreateCertificate);
    if (pairMoves)
        moveKey(TWriteStep::ChangePrivateKeyId, privateKey);
    if (!removeFirst)
        removeOld();
    if (pairMoves)
        moveKey(TWriteStep::ChangePublicKeyId, publicKey);
    add(TPlannedStep::Verify, TWriteStep::Verify);
    return steps;
}
