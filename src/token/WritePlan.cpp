// SPDX-License-Identifier: Apache-2.0
#include "token/WritePlan.h"

#include <algorithm>

#include "certs/Matching.h"

namespace {
ECertWriteError NotFound(const char* what)
{
    return ECertWriteError(TWriteStep::FindKeys, ETokenError(what));
}

class TPlanner {
public:
    TPlanner(const TWriteFacts& facts, const TKeyRecord& record, const TBytes& cert)
        : facts(facts), record(record), cert(cert)
    {
    }

    TWritePlan Plan(const TWriteLimits& limits)
    {
        const TPublicKeyObject& publicKey = FindPublicKey();
        const TBytes& keyId = publicKey.id;
        TWritePlan plan;
        plan.publicKey = publicKey.handle;
        plan.target = record.kid.empty() ? keyId : record.kid;
        if (!SameBytes(plan.target, keyId) && IdTakenByAnotherPair(plan.target, publicKey)) {
            plan.target = keyId;
            plan.outcome = TIdOutcome::KeptTaken;
        }
        // Where an interrupted write may have left a certificate: under the renewal's
        // identifier, when the pair is to move there.
        const bool renewalIdIsFree =
            !record.kid.empty() && SameBytes(plan.target, record.kid) && !SameBytes(plan.target, keyId);
        const TPrivateKeyObject& privateKey = FindPrivateKey(publicKey, plan.target);
        plan.privateKey = privateKey.handle;
        if (limits.keepOwnId) {
            plan.target = keyId;
            plan.outcome = TIdOutcome::KeptReadOnly;
        }

        std::optional<CK_OBJECT_HANDLE> reused;
        for (const TCertificateObject& certificate : facts.certificates) {
            const bool pairs = (SameBytes(certificate.id, keyId) || SameBytes(certificate.id, plan.target) ||
                                (renewalIdIsFree && SameBytes(certificate.id, record.kid))) &&
                               CarriesPublicKey(certificate.value, publicKey.value.value);
            if (!pairs)
                continue;
            if (!reused && SameBytes(certificate.id, plan.target) && SameBytes(certificate.value, cert))
                reused = certificate.handle;
            else
                plan.oldCertificates.push_back(certificate);
        }

        auto add = [&](TPlannedStep::TKind kind, TWriteStep step, CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE,
                       const TBytes& from = {}) { plan.steps.push_back({kind, step, handle, plan.target, from}); };
        auto moveKey = [&](TWriteStep step, CK_OBJECT_HANDLE handle, const TBytes& from) {
            if (!SameBytes(from, plan.target))
                add(TPlannedStep::ChangeId, step, handle, from);
        };
        auto removeOld = [&] {
            if (!plan.oldCertificates.empty())
                add(TPlannedStep::RemoveCertificates, TWriteStep::RemoveOldCertificate);
        };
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
        // A private key that an interrupted write moved goes back with the pair.
        // A renewal that an interrupted write left is taken as it is, so nothing is created.
        const bool removeFirst = limits.removeFirst && !reused;
        if (limits.keepOwnId)
            moveKey(TWriteStep::ChangePrivateKeyId, privateKey.handle, privateKey.id);
        if (removeFirst)
            removeOld();
        if (reused)
            add(TPlannedStep::ReuseCertificate, TWriteStep::CreateCertificate, *reused);
        else
            add(TPlannedStep::CreateCertificate, TWriteStep::CreateCertificate);
        if (!SameBytes(plan.target, keyId)) {
            moveKey(TWriteStep::ChangePrivateKeyId, privateKey.handle, privateKey.id);
            if (!removeFirst)
                removeOld();
            moveKey(TWriteStep::ChangePublicKeyId, publicKey.handle, keyId);
        } else if (!removeFirst) {
            removeOld();
        }
        add(TPlannedStep::Verify, TWriteStep::Verify);
        return plan;
    }

private:
    const TPublicKeyObject& FindPublicKey() const
    {
        const std::vector<TPublicKeyObject>& keys = facts.publicKeys;
        auto ours = [&](const TPublicKeyObject& key) { return SameBytes(key.value.value, record.pubkey); };
        // One key stored as two pairs: the first pair that does not hold the certificate yet.
        for (const TPublicKeyObject& key : keys)
            if (ours(key) && !HoldsCertificate(key))
                return key;
        auto found = std::find_if(keys.begin(), keys.end(), ours);
        if (found == keys.end())
            throw NotFound("public key not found");
        return *found;
    }

    bool HoldsCertificate(const TPublicKeyObject& key) const
    {
        return std::any_of(facts.certificates.begin(), facts.certificates.end(), [&](const TCertificateObject& c) {
            return SameBytes(c.id, key.id) && SameBytes(c.value, cert);
        });
    }

    // Whether another key pair has id: a public key of its own, a certificate of another
    // public key, or a private key of another modulus. A private key whose material the token
    // does not show counts as the pair's own only beside a certificate of the pair under id:
    // the renewal that an interrupted write left there before it moved the private key.
    bool IdTakenByAnotherPair(const TBytes& id, const TPublicKeyObject& publicKey) const
    {
        for (const TPublicKeyObject& key : facts.publicKeys)
            if (key.handle != publicKey.handle && SameBytes(key.id, id))
                return true;
        bool pairsCertificateThere = false;
        for (const TCertificateObject& certificate : facts.certificates) {
            if (!SameBytes(certificate.id, id))
                continue;
            if (!CarriesPublicKey(certificate.value, publicKey.value.value))
                return true;
            pairsCertificateThere = true;
        }
        for (const TPrivateKeyObject& key : facts.privateKeys) {
            if (!SameBytes(key.id, id))
                continue;
            const TBytes modulus = publicKey.value.source == TPublicKeyValue::Modulus ? facts.modulus(key) : TBytes{};
            if (!modulus.empty() ? !SameBytes(modulus, publicKey.value.value) : !pairsCertificateThere)
                return true;
        }
        return false;
    }

    // The private key under the public key's identifier; where several pairs share it, the
    // one with the public key's modulus. Else one that an interrupted write left under target.
    const TPrivateKeyObject& FindPrivateKey(const TPublicKeyObject& publicKey, const TBytes& target) const
    {
        for (const TBytes* id : {&publicKey.id, &target}) {
            std::vector<const TPrivateKeyObject*> candidates;
            for (const TPrivateKeyObject& key : facts.privateKeys)
                if (SameBytes(key.id, *id))
                    candidates.push_back(&key);
            if (candidates.empty())
                continue;
            const std::vector<TPublicKeyObject>& keys = facts.publicKeys;
            const auto pairs = std::count_if(keys.begin(), keys.end(), [&](const TPublicKeyObject& key) {
                return SameBytes(key.id, *id) && !SameBytes(key.value.value, publicKey.value.value);
            });
            if (candidates.size() == 1 && pairs == 0)
                return *candidates.front();
            if (publicKey.value.source == TPublicKeyValue::Modulus) {
                std::vector<const TPrivateKeyObject*> same;
                for (const TPrivateKeyObject* key : candidates)
                    if (SameBytes(facts.modulus(*key), publicKey.value.value))
                        same.push_back(key);
                if (same.size() == 1)
                    return *same.front();
            }
            throw NotFound("the private key of the pair cannot be told from another pair's");
        }
        throw NotFound("private key not found");
    }

    const TWriteFacts& facts;
    const TKeyRecord& record;
    const TBytes& cert;
};
}

TWritePlan PlanWrite(const TWriteFacts& facts, const TKeyRecord& record, const TBytes& cert,
                     const TWriteLimits& limits)
{
    return TPlanner(facts, record, cert).Plan(limits);
}
