#include "der/CertPaths.h"
#include "der/DerCodec.h"
#include "token/Pkcs11Session.h"
#include "token/PublicKeyValue.h"
#include "token/TokenOps.h"

namespace {
std::optional<TPKCS11Object> FindPublicKey(TPKCS11Session& session, const TBytes& pubkey)
{
    std::optional<TPKCS11Object> found;
    session.ForEachObject([&](TPKCS11Object& object) {
        if (object.GetAttributeAsLong(CKA_CLASS) == CKO_PUBLIC_KEY && SameBytes(PublicKeyValue(object).value, pubkey))
            found = object;
        return !found;
    });
    return found;
}

TPKCS11AttributeTemplate CertificateTemplate(const TKeyRecord& record, const TBytes& id)
{
    TPKCS11AttributeTemplate attributes;
    attributes.Add(CKA_CLASS).SetValueAsObjClass(CKO_CERTIFICATE);
    attributes.Add(CKA_TOKEN).SetValueAsBoolean(true);
    attributes.Add(CKA_LABEL).SetValueAsString(record.name);
    attributes.Add(CKA_ID).SetValueAsByteArray(id);
    attributes.Add(CKA_CERTIFICATE_TYPE).SetValueAsNumber(CKC_X_509);
    attributes.Add(CKA_SUBJECT).SetValueAsByteArray(DerGetBytes(record.cert, certpath::kSubject));
    attributes.Add(CKA_ISSUER).SetValueAsByteArray(DerGetBytes(record.cert, certpath::kIssuer));
    attributes.Add(CKA_SERIAL_NUMBER).SetValueAsByteArray(DerGetBytes(record.cert, certpath::kSerialNumber));
    attributes.Add(CKA_VALUE).SetValueAsByteArray(record.cert);
    return attributes;
}
}

CK_RV WriteCertificate(TPKCS11Session& session, const TKeyRecord& record)
{
    std::optional<TPKCS11Object> publicKey = FindPublicKey(session, record.pubkey);
    if (!publicKey)
        return CKR_GENERAL_ERROR;
    const TBytes keyId = publicKey->GetAttributeAsBytes(CKA_ID);

    std::optional<TPKCS11Object> privateKey, oldCertificate;
    session.ForEachObject([&](TPKCS11Object& object) {
        const CK_OBJECT_CLASS objectClass = object.GetAttributeAsLong(CKA_CLASS);
        if (objectClass != CKO_CERTIFICATE && objectClass != CKO_PRIVATE_KEY)
            return true;
        if (SameBytes(object.GetAttributeAsBytes(CKA_ID), keyId))
            (objectClass == CKO_CERTIFICATE ? oldCertificate : privateKey) = object;
        return true;
    });
    if (!privateKey)
        return CKR_GENERAL_ERROR;

    // A certificate without subject key identifier keeps the pair's identifier.
    const bool newId = !record.kid.empty();
    TPKCS11AttributeTemplate attributes = CertificateTemplate(record, newId ? record.kid : keyId);
    // The old certificate stays until the new one is stored, so that a refusal leaves the
    // token as it was.
    std::optional<TPKCS11Object> certificate = session.CreateObject(attributes);
    if (!certificate)
        return session.LastRV();
    if (newId) {
        TPKCS11Attribute id(CKA_ID);
        id.SetValueAsByteArray(record.kid);
        publicKey->SetAttribute(id);
        certificate->SetAttribute(id);
        privateKey->SetAttribute(id);
    }
    if (oldCertificate)
        session.DestroyObject(*oldCertificate);
    return CKR_OK;
}
