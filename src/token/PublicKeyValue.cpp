/*
 * Picks the value that identifies a public key. It tries the modulus first, then the value of a
 * DSA key, and otherwise the EC point, and records which attribute supplied it.
 */
#include "token/PublicKeyValue.h"

#include "token/Pkcs11Session.h"

TPublicKeyValue PublicKeyValue(TPKCS11Object& publicKey)
{
    TBytes modulus = publicKey.GetAttributeAsBytes(CKA_MODULUS);
    if (!modulus.empty())
        return {std::move(modulus), TPublicKeyValue::Modulus};
    if (publicKey.GetAttributeAsLong(CKA_KEY_TYPE) == CKK_DSA)
        return {publicKey.GetAttributeAsBytes(CKA_VALUE), TPublicKeyValue::DsaValue};
    return {publicKey.GetAttributeAsBytes(CKA_EC_POINT), TPublicKeyValue::EcPoint};
}
