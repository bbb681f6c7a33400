#include <cstdint>
#include <limits>

#include "token/Pkcs11Session.h"
#include "token/PublicKeyValue.h"
#include "token/TokenOps.h"

namespace {
std::string AlgorithmOid(CK_KEY_TYPE keyType)
{
    switch (keyType) {
    case CKK_RSA:
        return "1.2.840.113549.1.1.1";
    case CKK_DSA:
        return "1.2.840.10040.4.1";
    case CKK_EC:
        return "1.2.840.10045.2.1";
    case 0x80420131:  // the vendor's DSTU 4145 keys
        return "1.2.804.2.1.1.1.1.3.1.1";
    default:
        return {};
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

TKeyRecord ReadPublicKey(TPKCS11Object& object)
{
    TKeyRecord key;
    key.name = object.GetAttributeAsStr(CKA_LABEL);
    key.kid = object.GetAttributeAsBytes(CKA_ID);
    key.algOid = AlgorithmOid(object.GetAttributeAsLong(CKA_KEY_TYPE));
    const CK_ULONG bits = object.GetAttributeAsLong(CKA_MODULUS_BITS);
    if (bits > static_cast<CK_ULONG>(std::numeric_limits<std::int32_t>::max()))
        throw ETokenError("Key length out of range");
    TPublicKeyValue value = PublicKeyValue(object);
    key.keylen = value.source == TPublicKeyValue::Modulus
                     ? static_cast<std::int32_t>(bits)
                     : EcKeyLength(value.source == TPublicKeyValue::EcPoint ? value.value.size() : 0);
    key.pubkey = std::move(value.value);
    return key;
}

std::vector<TKeyRecord> ReadKeys(TPKCS11Session& session)
{
    std::vector<TKeyRecord> keys;
    session.ForEachObject([&](TPKCS11Object& object) {
        if (object.GetAttributeAsLong(CKA_CLASS) == CKO_PUBLIC_KEY)
            keys.push_back(ReadPublicKey(object));
        return true;
    });
    session.ForEachObject([&](TPKCS11Object& object) {
        if (object.GetAttributeAsLong(CKA_CLASS) != CKO_CERTIFICATE)
            return true;
        const TBytes id = object.GetAttributeAsBytes(CKA_ID);
        for (TKeyRecord& key : keys)
            if (SameBytes(key.kid, id)) {
                key.cert = object.GetAttributeAsBytes(CKA_VALUE);
                break;
            }
        return true;
    });
    return keys;
}
}

std::vector<TKeyRecord> LoadTokenKeys(TPKCS11Session* session)
{
    if (session == nullptr)
        return {};
    try {
        return ReadKeys(*session);
    } catch (const std::exception&) {
        return {};
    }
}
