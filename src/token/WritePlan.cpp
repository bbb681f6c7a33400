// SPDX-License-Identifier: Apache-2.0
#include "token/WritePlan.h"

#include "token/WriteDecisions.h"

std::vector<CK_OBJECT_HANDLE> ModuliToRead(const TWriteFacts& facts, const TKeyRecord& record, const TBytes& cert)
{
    const TPublicKeyObject& publicKey = PairPublicKey(facts, record, cert);
    if (publicKey.value.source != TPublicKeyValue::Modulus)
        return {};
    std::vector<CK_OBJECT_HANDLE> handles;
    auto allUnder = [&](const TBytes& id) {
        for (const TPrivateKeyObject& key : facts.privateKeys)
            if (SameBytes(key.id, id))
                handles.push_back(key.handle);
    };
    // PairPrivateKey compares the moduli under the pair's identifier where one private key
    // there is not plainly the pair's.
    if (!OnlyPrivateKeyUnder(facts, publicKey.id, publicKey))
        allUnder(publicKey.id);
    // IdTakenByAnotherPair compares them under the record's identifier where its public keys
    // and certificates leave it open; PairPrivateKey looks there only then.
    if (!record.kid.empty() && !SameBytes(record.kid, publicKey.id) &&
        !IdShowsAnotherPair(facts, record.kid, publicKey))
        allUnder(record.kid);
    return handles;
}

TWritePlan PlanWrite(const TWriteFacts& facts, const TKeyRecord& record, const TBytes& cert, const TWriteLimits& limits)
{
    const TPublicKeyObject& publicKey = PairPublicKey(facts, record, cert);
    const TTargetId wanted = ChooseTargetId(facts, record, publicKey);
    const TPrivateKeyObject& privateKey = PairPrivateKey(facts, publicKey, wanted.id);
    const TTargetId target = limits.keepOwnId ? TTargetId{publicKey.id, TIdOutcome::KeptReadOnly} : wanted;
    TCertificateChoice certificates = ChooseCertificates(facts.certificates, publicKey, wanted.id, target.id, cert);

    TWritePlan plan;
    plan.publicKey = publicKey.handle;
    plan.privateKey = privateKey.handle;
    plan.target = target.id;
    plan.outcome = target.outcome;
    plan.steps = OrderSteps(publicKey, privateKey, target.id, certificates, limits);
    plan.oldCertificates = std::move(certificates.old);
    return plan;
}
