// SPDX-License-Identifier: Apache-2.0
#include "token/WriteDecisions.h"

#include <algorithm>

#include "certs/Matching.h"

namespace {
// Every lookup failure here is reported as the FindKeys step, with what as its message.
ECertWriteError NotFound(const char* what)
{
    return ECertWriteError(TWriteStep::FindKeys, ETokenError(what));
}

// True when a certificate under the key's identifier has exactly cert's bytes, so PairPublicKey
// can pass over a key that already carries this certificate.
bool HoldsCertificate(const TWriteFacts& facts, const TPublicKeyObject& key, const TBytes& cert)
{
    return std::any_of(facts.certificates.begin(), facts.certificates.end(), [&](const TCertificateObject& c) {
        return SameBytes(c.id, key.id) && SameBytes(c.value, cert);
    });
}

// What the token showed as the private key's modulus; empty where it shows none, or where the
// pair's key has no modulus to compare it with.
TBytes ModulusOf(const TPrivateKeyObject& key, const TPublicKeyObject& publicKey)
{
    return publicKey.value.source == TPublicKeyValue::Modulus ? key.modulus.value_or(TBytes{}) : TBytes{};
}

// Pointers into facts.privateKeys, in the token's order; they stay valid only while facts lives
// unchanged.
std::vector<const TPrivateKeyObject*> PrivateKeysUnder(const TWriteFacts& facts, const TBytes& id)
{
    std::vector<const TPrivateKeyObject*> keys;
    for (const TPrivateKeyObject& key : facts.privateKeys)
        if (SameBytes(key.id, id))
            keys.push_back(&key);
    return keys;
}
}  // namespace

const TPublicKeyObject& PairPublicKey(const TWriteFacts& facts, const TKeyRecord& record, const TBytes& cert)
{
    const std::vector<TPublicKeyObject>& keys = facts.publicKeys;
    auto ours = [&](const TPublicKeyObject& key) { return SameBytes(key.value.value, record.pubkey); };
    // Example: two public keys carry record.pubkey, and the first already has cert under its
    // identifier; this pass returns the second.
    for (const TPublicKeyObject& key : keys)
        if (ours(key) && !HoldsCertificate(facts, key, cert))
            return key;
    // Every match already holds cert, as after a finished write, so the first match is taken.
    auto found = std::find_if(keys.begin(), keys.end(), ours);
    if (found == keys.end())
        throw NotFound("public key not found");
    return *found;
}

TTargetId ChooseTargetId(const TWriteFacts& facts, const TKeyRecord& record, const TPublicKeyObject& publicKey)
{
    // An empty kid, or one the pair already has, leaves nothing to move.
    if (record.kid.empty() || SameBytes(record.kid, publicKey.id))
        return {publicKey.id, TIdOutcome::Aligned};
    // The pair stays under its own identifier, and the outcome tells the caller why.
    if (IdTakenByAnotherPair(facts, record.kid, publicKey))
        return {publicKey.id, TIdOutcome::KeptTaken};
    return {record.kid, TIdOutcome::Aligned};
}

bool IdShowsAnotherPair(const TWriteFacts& facts, const TBytes& id, const TPublicKeyObject& publicKey)
{
    // Comparing handles leaves out only the pair's own public key; another public key under id
    // counts even if its value is the same.
    for (const TPublicKeyObject& key : facts.publicKeys)
        if (key.handle != publicKey.handle && SameBytes(key.id, id))
            return true;
    // A certificate under id that does not carry the pair's public key shows another pair there.
    return std::any_of(facts.certificates.begin(), facts.certificates.end(), [&](const TCertificateObject& c) {
        return SameBytes(c.id, id) && !CarriesPublicKey(c.value, publicKey.value.value);
    });
}

bool IdTakenByAnotherPair(const TWriteFacts& facts, const TBytes& id, const TPublicKeyObject& publicKey)
{
    if (IdShowsAnotherPair(facts, id, publicKey))
        return true;
    // This is computed once here, because the loop below checks it for every private key whose
    // modulus is unknown.
    const bool pairsCertificateThere = std::any_of(facts.certificates.begin(), facts.certificates.end(),
                                                   [&](const TCertificateObject& c) { return SameBytes(c.id, id); });
    for (const TPrivateKeyObject* key : PrivateKeysUnder(facts, id)) {
        const TBytes modulus = ModulusOf(*key, publicKey);
        // A key that shows a modulus is the pair's only if the modulus equals the public value. A
        // key with no modulus counts as the pair's only if some certificate sits under id.
        // Example: kid holds one private key with no modulus and no certificate, so kid is taken.
        if (!modulus.empty() ? !SameBytes(modulus, publicKey.value.value) : !pairsCertificateThere)
            return true;
    }
    return false;
}

const TPrivateKeyObject* OnlyPrivateKeyUnder(const TWriteFacts& facts, const TBytes& id,
                                             const TPublicKeyObject& publicKey)
{
    const std::vector<const TPrivateKeyObject*> keys = PrivateKeysUnder(facts, id);
    // Another public key value under id means a second pair shares it, so a lone private key there
    // cannot be assumed to be ours.
    const bool otherPairThere =
        std::any_of(facts.publicKeys.begin(), facts.publicKeys.end(), [&](const TPublicKeyObject& key) {
            return SameBytes(key.id, id) && !SameBytes(key.value.value, publicKey.value.value);
        });
    return keys.size() == 1 && !otherPairThere ? keys.front() : nullptr;
}

const TPrivateKeyObject& PairPrivateKey(const TWriteFacts& facts, const TPublicKeyObject& publicKey,
                                        const TBytes& target)
{
    // Target is tried only when the public key's identifier has no private key. If the two are
    // equal, the second pass finds nothing again.
    for (const TBytes* id : {&publicKey.id, &target}) {
        const std::vector<const TPrivateKeyObject*> candidates = PrivateKeysUnder(facts, *id);
        if (candidates.empty())
            continue;
        if (const TPrivateKeyObject* only = OnlyPrivateKeyUnder(facts, *id, publicKey))
            return *only;
        std::vector<const TPrivateKeyObject*> same;
        for (const TPrivateKeyObject* key : candidates)
            if (const TBytes modulus = ModulusOf(*key, publicKey);
                !modulus.empty() && SameBytes(modulus, publicKey.value.value))
                same.push_back(key);
        if (same.size() == 1)
            return *same.front();
        // This ends the search, so target is never looked at once the pair's own identifier holds
        // keys that cannot be told apart.
        throw NotFound("the private key of the pair cannot be told from another pair's");
    }
    throw NotFound("private key not found");
}

TCertificateChoice ChooseCertificates(const std::vector<TCertificateObject>& certificates,
                                      const TPublicKeyObject& publicKey, const TBytes& renewalId, const TBytes& target,
                                      const TBytes& cert)
{
    TCertificateChoice choice;
    for (const TCertificateObject& certificate : certificates) {
        // A certificate belongs to the pair only if it sits under the pair's identifier or
        // renewalId and also carries the pair's public key.
        const bool pairs = (SameBytes(certificate.id, publicKey.id) || SameBytes(certificate.id, renewalId)) &&
            CarriesPublicKey(certificate.value, publicKey.value.value);
        if (!pairs)
            continue;
        // Only the first equal certificate under target is reused; any duplicate goes to old and
        // is removed.
        if (!choice.reused && SameBytes(certificate.id, target) && SameBytes(certificate.value, cert))
            choice.reused = certificate.handle;
        else
            choice.old.push_back(certificate);
    }
    return choice;
}
