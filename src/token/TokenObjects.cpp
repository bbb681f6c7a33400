// SPDX-License-Identifier: Apache-2.0
#include "token/TokenObjects.h"

#include "p11/Pkcs11Session.h"

namespace {
std::vector<TPKCS11Object> ObjectsOfClass(TPKCS11Session& session, CK_OBJECT_CLASS objectClass)
{
    TPKCS11AttributeTemplate filter;
    filter.Add(CKA_CLASS).SetValueAsObjClass(objectClass);
    return session.FindObjects(filter);
}

enum { Label, Id, KeyType, Bits, Modulus, EcPoint, Value };
const std::vector<CK_ATTRIBUTE_TYPE> kPublicKeyAttributes = {CKA_LABEL,   CKA_ID,       CKA_KEY_TYPE, CKA_MODULUS_BITS,
                                                             CKA_MODULUS, CKA_EC_POINT, CKA_VALUE};

// True when exactly the values that a key of its type lacks are marked unavailable, so that
// none of them can be a value too long for the room offered.
bool KeyTypeExplainsTheGaps(const std::vector<std::optional<TBytes>>& values)
{
    if (!values[Label] || !values[Id] || !values[KeyType])
        return false;
    const CK_KEY_TYPE keyType = AttributeNumber(*values[KeyType]);
    if (keyType != CKK_RSA && keyType != CKK_EC && keyType != CKK_DSA)
        return false;
    return values[Bits].has_value() == (keyType == CKK_RSA) && values[Modulus].has_value() == (keyType == CKK_RSA) &&
           values[EcPoint].has_value() == (keyType == CKK_EC) && values[Value].has_value() == (keyType == CKK_DSA);
}

TPublicKeyObject ReadPublicKey(TPKCS11Object& object)
{
    std::optional<std::vector<std::optional<TBytes>>> atOnce = object.ReadAtOnce(kPublicKeyAttributes, kAttributeSizeHint);
    std::vector<std::optional<TBytes>> values = atOnce && KeyTypeExplainsTheGaps(*atOnce)
                                                    ? std::move(*atOnce)
                                                    : object.GetAttributes(kPublicKeyAttributes);
    auto take = [&](int index) { return std::move(values[index]).value_or(TBytes{}); };
    TPublicKeyObject key;
    key.handle = object.Handle();
    const TBytes label = take(Label);
    key.label.assign(label.begin(), label.end());
    key.id = take(Id);
    key.keyType = AttributeNumber(take(KeyType));
    key.modulusBits = AttributeNumber(take(Bits));
    if (TBytes modulus = take(Modulus); !modulus.empty())
        key.value = {std::move(modulus), TPublicKeyValue::Modulus};
    else if (key.keyType == CKK_DSA)
        key.value = {take(Value), TPublicKeyValue::DsaValue};
    else
        key.value = {take(EcPoint), TPublicKeyValue::EcPoint};
    return key;
}
}

std::vector<TPublicKeyObject>& TTokenObjects::PublicKeys()
{
    if (!FPublicKeys) {
        std::vector<TPublicKeyObject> keys;
        for (TPKCS11Object& object : ObjectsOfClass(FSession, CKO_PUBLIC_KEY))
            keys.push_back(ReadPublicKey(object));
        FPublicKeys = std::move(keys);
    }
    return *FPublicKeys;
}

std::vector<TCertificateObject>& TTokenObjects::Certificates()
{
    if (!FCertificates) {
        std::vector<TCertificateObject> certificates;
        for (TPKCS11Object& object : ObjectsOfClass(FSession, CKO_CERTIFICATE)) {
            auto values = object.GetAttributes({CKA_ID, CKA_VALUE}, kAttributeSizeHint);
            certificates.push_back({object.Handle(), values[0].value_or(TBytes{}), values[1].value_or(TBytes{})});
        }
        FCertificates = std::move(certificates);
    }
    return *FCertificates;
}

std::vector<TPrivateKeyObject>& TTokenObjects::PrivateKeys()
{
    if (!FPrivateKeys) {
        std::vector<TPrivateKeyObject> keys;
        for (TPKCS11Object& object : ObjectsOfClass(FSession, CKO_PRIVATE_KEY))
            keys.push_back({object.Handle(), object.GetAttributes({CKA_ID}, kAttributeSizeHint)[0].value_or(TBytes{}),
                            std::nullopt});
        FPrivateKeys = std::move(keys);
    }
    return *FPrivateKeys;
}

const TBytes& TTokenObjects::Modulus(TPrivateKeyObject& key)
{
    if (!key.modulus)
        key.modulus = Object(key.handle).GetAttributeAsBytes(CKA_MODULUS);
    return *key.modulus;
}

void TTokenObjects::Forget()
{
    FPublicKeys.reset();
    FCertificates.reset();
    FPrivateKeys.reset();
}

TPKCS11Object TTokenObjects::Object(CK_OBJECT_HANDLE handle) const
{
    return FSession.Object(handle);
}
