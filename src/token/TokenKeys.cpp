// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "certs/Matching.h"
#include "p11/TokenError.h"
#include "token/TokenObjects.h"
#include "token/TokenOps.h"

namespace {
std::string AlgorithmOid(CK_KEY_TYPE keyType)
{
    switch (keyType) {
    case CKK_RSA: return "1.2.840.113549.1.1.1";
    case CKK_DSA: return "1.2.840.10040.4.1";
    case CKK_EC: return "1.2.840.10045.2.1";
    case 0x80420131:  // the vendor's DSTU 4145 keys
        return "1.2.804.2.1.1.1.1.3.1.1";
    default: return {};
    }
}

// The key size shown for a key without modulus, from the length of its EC point: the
// DER OCTET STRING's tag and a one-byte length are counted off (a point of 128 bytes or
// more, as P-521's, carries a longer length, which stays counted in).
std::int32_t EcKeyLength(std::size_t pointLength)
{
    const auto keylen = (static_cast<std::int64_t>(pointLength) - 2) * 8 - 1;
    if (keylen > std::numeric_limits<std::int32_t>::max())
        throw ETokenError("Key length out of range");
    return keylen == 263 ? 257 : static_cast<std::int32_t>(keylen);
}

TKeyRecord KeyRecord(const TPublicKeyObject& key)
{
    TKeyRecord record;
    record.name = key.label;
    record.kid = key.id;
    record.algOid = AlgorithmOid(key.keyType);
    if (key.modulusBits > static_cast<CK_ULONG>(std::numeric_limits<std::int32_t>::max()))
        throw ETokenError("Key length out of range");
    record.keylen = key.value.source == TPublicKeyValue::Modulus
        ? static_cast<std::int32_t>(key.modulusBits)
        : EcKeyLength(key.value.source == TPublicKeyValue::EcPoint ? key.value.value.size() : 0);
    record.pubkey = key.value.value;
    return record;
}
}  // namespace

std::vector<TKeyRecord> LoadTokenKeys(TTokenObjects& objects)
{
    objects.Forget();
    std::vector<TKeyRecord> keys;
    for (const TPublicKeyObject& key : objects.PublicKeys())
        keys.push_back(KeyRecord(key));
    // A certificate counts for the first key with its identifier whose public key it carries.
    // Of several, the oldest, so that a renewal among them (left by an interrupted write) is
    // written again, which removes the others; of equally old ones, the last returned.
    bool equal = false;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        TKeyRecord& key = keys[k];
        auto earlierKeyTakes = [&](const TCertificateObject& certificate) {
            const auto earlier = keys.begin() + static_cast<std::ptrdiff_t>(k);
            return std::any_of(keys.begin(), earlier, [&](const TKeyRecord& other) {
                return SameBytes(other.kid, key.kid) && CarriesPublicKey(certificate.value, other.pubkey);
            });
        };
        for (const TCertificateObject& certificate : objects.CertificatesWithId(key.kid))
            if (CarriesPublicKey(certificate.value, key.pubkey) && !earlierKeyTakes(certificate) &&
                (key.cert.empty() || !IsNewerCertificate(certificate.value, key.cert, equal)))
                key.cert = certificate.value;
    }
    return keys;
}
