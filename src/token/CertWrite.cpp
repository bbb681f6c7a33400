// SPDX-License-Identifier: Apache-2.0
#include "token/CertWrite.h"

#include <algorithm>
#include <functional>

#include "certs/Matching.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"
#include "p11/Pkcs11Session.h"
#include "token/TokenObjects.h"

namespace {
// CKR_ACTION_PROHIBITED, defined by versions of the interface after 2.20.
constexpr CK_RV kActionProhibited = 0x1B;

// The answers by which a token says that an object's identifier cannot be changed.
bool IdIsFixed(CK_RV rv)
{
    return rv == CKR_ATTRIBUTE_READ_ONLY || rv == kActionProhibited || rv == CKR_FUNCTION_NOT_SUPPORTED;
}

// The refusals of a second certificate beside the pair's old one that removing the old one
// can cure: a label or identifier taken (NSS, card file systems), a full card. On any other
// refusal the old certificate stays, since a module that refuses for other reasons may well
// refuse to create it again.
bool RemovalMayHelp(CK_RV rv)
{
    return rv == CKR_ATTRIBUTE_VALUE_INVALID || rv == CKR_TEMPLATE_INCONSISTENT || rv == CKR_DEVICE_MEMORY ||
           rv == CKR_FUNCTION_FAILED || rv == CKR_GENERAL_ERROR;
}

// The certificate's DER element, without whatever followed it in its file.
TBytes DerElement(const TBytes& file)
{
    int pos = -1, len = 0;
    if (DerLocate(file, "S", pos, len) != DER_OK || pos < 0 || static_cast<std::size_t>(pos) + len > file.size())
        return file;
    return TBytes(file.begin(), file.begin() + pos + len);
}

TPKCS11AttributeTemplate CertificateTemplate(const std::string& label, const TBytes& id, const TBytes& cert)
{
    TPKCS11AttributeTemplate attributes;
    attributes.Add(CKA_CLASS).SetValueAsObjClass(CKO_CERTIFICATE);
    attributes.Add(CKA_TOKEN).SetValueAsBoolean(true);
    attributes.Add(CKA_LABEL).SetValueAsString(label);
    attributes.Add(CKA_ID).SetValueAsByteArray(id);
    attributes.Add(CKA_CERTIFICATE_TYPE).SetValueAsNumber(CKC_X_509);
    attributes.Add(CKA_SUBJECT).SetValueAsByteArray(DerGetBytes(cert, certpath::kSubject));
    attributes.Add(CKA_ISSUER).SetValueAsByteArray(DerGetBytes(cert, certpath::kIssuer));
    attributes.Add(CKA_SERIAL_NUMBER).SetValueAsByteArray(DerGetBytes(cert, certpath::kSerialNumber));
    attributes.Add(CKA_VALUE).SetValueAsByteArray(cert);
    return attributes;
}

// A certificate as far as the module lets it be read, to create it again after removal; its
// value and identifier as the inventory read them.
TPKCS11AttributeTemplate SavedCertificate(TPKCS11Object object, const TCertificateObject& certificate)
{
    const std::vector<CK_ATTRIBUTE_TYPE> kept = {CKA_LABEL, CKA_SUBJECT, CKA_ISSUER, CKA_SERIAL_NUMBER, CKA_PRIVATE};
    const std::vector<std::optional<TBytes>> values = object.GetAttributes(kept, kAttributeSizeHint);
    TPKCS11AttributeTemplate attributes;
    attributes.Add(CKA_CLASS).SetValueAsObjClass(CKO_CERTIFICATE);
    attributes.Add(CKA_TOKEN).SetValueAsBoolean(true);
    attributes.Add(CKA_CERTIFICATE_TYPE).SetValueAsNumber(CKC_X_509);
    attributes.Add(CKA_VALUE).SetValueAsByteArray(certificate.value);
    attributes.Add(CKA_ID).SetValueAsByteArray(certificate.id);
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (values[i])
            attributes.Add(kept[i]).SetValueAsByteArray(*values[i]);
    return attributes;
}

std::string Text(const TBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TPKCS11Attribute IdAttribute(const TBytes& id)
{
    TPKCS11Attribute attribute(CKA_ID);
    attribute.SetValueAsByteArray(id);
    return attribute;
}

ECertWriteError NotFound(const char* what)
{
    return ECertWriteError(TWriteStep::FindKeys, ETokenError(what));
}

// One write. Each change that succeeds leaves how to take it back, so that a refused step
// puts the token back as it was.
//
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
class TCertWrite {
public:
    TCertWrite(TPKCS11Session& session, TTokenObjects& objects, const TKeyRecord& record, TCertificateKeeper& keeper)
        : session(session), objects(objects), record(record), keeper(keeper), cert(DerElement(record.cert))
    {
    }

    TIdOutcome Run()
    {
        TPublicKeyObject& publicKey = FindPublicKey();
        const TBytes keyId = publicKey.id;
        TBytes target = record.kid.empty() ? keyId : record.kid;
        TIdOutcome outcome = TIdOutcome::Aligned;
        if (!SameBytes(target, keyId) && IdTakenByAnotherPair(target, publicKey)) {
            target = keyId;
            outcome = TIdOutcome::KeptTaken;
        }
        renewalIdIsFree = !record.kid.empty() && SameBytes(target, record.kid) && !SameBytes(target, keyId);
        TPrivateKeyObject& privateKey = FindPrivateKey(publicKey, keyId, target);
        if (SameBytes(target, keyId)) {
            Replace(publicKey, keyId);
        } else {
            try {
                Replace(publicKey, target);
                ChangeId(TWriteStep::ChangePrivateKeyId, privateKey.handle, privateKey.id, target);
                RemoveOldCertificates();
                ChangeId(TWriteStep::ChangePublicKeyId, publicKey.handle, publicKey.id, target);
            } catch (const ECertWriteError& error) {
                if (!IdIsFixed(error.Rv()) || !error.UndoRefusals().empty() ||
                    (error.Step() != TWriteStep::ChangePrivateKeyId && error.Step() != TWriteStep::ChangePublicKeyId))
                    throw;
                // The token does not let one of the keys change its identifier, and what
                // had moved is back: the certificate takes the pair's identifier instead.
                // (A private key that an interrupted write moved goes back to it too.)
                ChangeId(TWriteStep::ChangePrivateKeyId, privateKey.handle, privateKey.id, keyId);
                Replace(publicKey, keyId);
                Verify(publicKey, privateKey, keyId);
                return TIdOutcome::KeptReadOnly;
            }
        }
        Verify(publicKey, privateKey, target);
        return outcome;
    }

private:
    TPublicKeyObject& FindPublicKey()
    {
        std::vector<TPublicKeyObject>& keys = objects.PublicKeys();
        auto ours = [&](const TPublicKeyObject& key) { return SameBytes(key.value.value, record.pubkey); };
        // One key stored as two pairs: the first pair that does not hold the certificate yet.
        for (TPublicKeyObject& key : keys)
            if (ours(key) && !HoldsCertificate(key))
                return key;
        auto found = std::find_if(keys.begin(), keys.end(), ours);
        if (found == keys.end())
            throw NotFound("public key not found");
        return *found;
    }

    bool HoldsCertificate(const TPublicKeyObject& key)
    {
        const std::vector<TCertificateObject>& certificates = objects.Certificates();
        return std::any_of(certificates.begin(), certificates.end(), [&](const TCertificateObject& c) {
            return SameBytes(c.id, key.id) && SameBytes(c.value, cert);
        });
    }

    // Whether another key pair has id: a public key of its own, a certificate of another
    // public key, or a private key of another modulus. A private key whose material the token
    // does not show counts as the pair's own only beside a certificate of the pair under id:
    // the renewal that an interrupted write left there before it moved the private key.
    bool IdTakenByAnotherPair(const TBytes& id, const TPublicKeyObject& publicKey)
    {
        for (const TPublicKeyObject& key : objects.PublicKeys())
            if (key.handle != publicKey.handle && SameBytes(key.id, id))
                return true;
        bool pairsCertificateThere = false;
        for (const TCertificateObject& certificate : objects.Certificates()) {
            if (!SameBytes(certificate.id, id))
                continue;
            if (!CarriesPublicKey(certificate.value, publicKey.value.value))
                return true;
            pairsCertificateThere = true;
        }
        for (TPrivateKeyObject& key : objects.PrivateKeys()) {
            if (!SameBytes(key.id, id))
                continue;
            const bool shown = publicKey.value.source == TPublicKeyValue::Modulus && !objects.Modulus(key).empty();
            if (shown ? !SameBytes(objects.Modulus(key), publicKey.value.value) : !pairsCertificateThere)
                return true;
        }
        return false;
    }

    // The private key under keyId; where several pairs share keyId, the one with the public
    // key's modulus. Else one that an interrupted write left under target.
    TPrivateKeyObject& FindPrivateKey(const TPublicKeyObject& publicKey, const TBytes& keyId, const TBytes& target)
    {
        for (const TBytes* id : {&keyId, &target}) {
            std::vector<TPrivateKeyObject*> candidates;
            for (TPrivateKeyObject& key : objects.PrivateKeys())
                if (SameBytes(key.id, *id))
                    candidates.push_back(&key);
            if (candidates.empty())
                continue;
            const std::vector<TPublicKeyObject>& keys = objects.PublicKeys();
            const auto pairs = std::count_if(keys.begin(), keys.end(), [&](const TPublicKeyObject& key) {
                return SameBytes(key.id, *id) && !SameBytes(key.value.value, publicKey.value.value);
            });
            if (candidates.size() == 1 && pairs == 0)
                return *candidates.front();
            if (publicKey.value.source == TPublicKeyValue::Modulus) {
                std::vector<TPrivateKeyObject*> same;
                for (TPrivateKeyObject* key : candidates)
                    if (SameBytes(objects.Modulus(*key), publicKey.value.value))
                        same.push_back(key);
                if (same.size() == 1)
                    return *same.front();
            }
            throw NotFound("the private key of the pair cannot be told from another pair's");
        }
        throw NotFound("private key not found");
    }

    // Puts the new certificate under id (reusing an equal one an interrupted write left) and
    // notes the pair's other certificates for removal; removes them at once when the id
    // stays. A token that refuses the new certificate beside the old one gets it after the
    // old one's removal.
    void Replace(const TPublicKeyObject& publicKey, const TBytes& id)
    {
        oldCertificates.clear();
        std::optional<CK_OBJECT_HANDLE> reused;
        for (const TCertificateObject& certificate : objects.Certificates()) {
            const bool pairs = (SameBytes(certificate.id, publicKey.id) || SameBytes(certificate.id, id) ||
                                (renewalIdIsFree && SameBytes(certificate.id, record.kid))) &&
                               CarriesPublicKey(certificate.value, publicKey.value.value);
            if (!pairs)
                continue;
            if (!reused && SameBytes(certificate.id, id) && SameBytes(certificate.value, cert))
                reused = certificate.handle;
            else
                oldCertificates.push_back(certificate.handle);
        }
        if (reused) {
            newCertificate = *reused;
        } else {
            TPKCS11AttributeTemplate attributes = CertificateTemplate(record.name, id, cert);
            try {
                newCertificate = Create(TWriteStep::CreateCertificate, attributes);
            } catch (const ECertWriteError& error) {
                if (oldCertificates.empty() || !RemovalMayHelp(error.Rv()))
                    throw;
                RemoveOldCertificates();
                newCertificate = Create(TWriteStep::CreateCertificate, attributes);
            }
        }
        if (SameBytes(id, publicKey.id))
            RemoveOldCertificates();
    }

    void RemoveOldCertificates()
    {
        for (CK_OBJECT_HANDLE handle : oldCertificates)
            Remove(handle);
        oldCertificates.clear();
    }

    void Verify(const TPublicKeyObject& publicKey, const TPrivateKeyObject& privateKey, const TBytes& id)
    {
        TPKCS11AttributeTemplate certificate;
        certificate.Add(CKA_VALUE).SetValueAsByteArray(cert);
        certificate.Add(CKA_ID).SetValueAsByteArray(id);
        TPKCS11AttributeTemplate key;
        key.Add(CKA_ID).SetValueAsByteArray(id);
        Step(TWriteStep::Verify, [&] {
            if (!session.Object(*newCertificate).HasValues(certificate) ||
                !session.Object(privateKey.handle).HasValues(key) || !session.Object(publicKey.handle).HasValues(key))
                throw ETokenError("the token reads back other values than were written");
        });
    }

    CK_OBJECT_HANDLE Create(TWriteStep step, TPKCS11AttributeTemplate& attributes)
    {
        CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
        Step(step, [&] { handle = session.CreateObject(attributes).Handle(); });
        const TBytes value = Value(attributes, CKA_VALUE), id = Value(attributes, CKA_ID);
        objects.Certificates().push_back({handle, id, value});
        undo.push_back({step, {}, [this, handle] { DestroyCertificate(handle); }});
        return handle;
    }

    void Remove(CK_OBJECT_HANDLE handle)
    {
        const std::vector<TCertificateObject>& certificates = objects.Certificates();
        const TCertificateObject known =
            *std::find_if(certificates.begin(), certificates.end(), [&](const TCertificateObject& c) { return c.handle == handle; });
        TPKCS11AttributeTemplate saved;
        Step(TWriteStep::RemoveOldCertificate, [&] { saved = SavedCertificate(session.Object(handle), known); });
        const TKeptCertificate kept{known.value, known.id, Text(Value(saved, CKA_LABEL))};
        std::string name;
        Step(TWriteStep::SaveOldCertificate, [&] {
            if (kept.value.empty())
                throw ETokenError("the token does not show the certificate's value");
            try {
                name = keeper.Keep(kept);
            } catch (const ETokenError&) {
                throw;
            } catch (const std::exception& error) {
                throw ETokenError(error.what());
            }
        });
        Step(TWriteStep::RemoveOldCertificate, [&] { DestroyCertificate(handle); });
        undo.push_back({TWriteStep::RemoveOldCertificate, name, [this, saved, kept, name]() mutable {
                            try {
                                const TPKCS11Object again = session.CreateObject(saved);
                                objects.Certificates().push_back({again.Handle(), kept.id, kept.value});
                            } catch (const ETokenError&) {
                                MarkNotPutBack(name, kept);
                                throw;
                            }
                        }});
    }

    void MarkNotPutBack(const std::string& name, const TKeptCertificate& kept)
    {
        try {
            keeper.MarkNotPutBack(name, kept);
        } catch (const std::exception&) {
            // The message names the copy all the same, for the user to put it back.
        }
    }

    void DestroyCertificate(CK_OBJECT_HANDLE handle)
    {
        session.DestroyObject(session.Object(handle));
        std::erase_if(objects.Certificates(), [&](const TCertificateObject& c) { return c.handle == handle; });
    }

    // Sets the identifier of the object handle, whose cached identifier is id, to target.
    void ChangeId(TWriteStep step, CK_OBJECT_HANDLE handle, TBytes& id, const TBytes& target)
    {
        if (SameBytes(id, target))
            return;
        const TBytes before = id;
        Step(step, [&] {
            TPKCS11Attribute attribute = IdAttribute(target);
            session.Object(handle).SetAttribute(attribute);
        });
        id = target;
        undo.push_back({step, {}, [this, handle, &id, before] {
                            TPKCS11Attribute attribute = IdAttribute(before);
                            session.Object(handle).SetAttribute(attribute);
                            id = before;
                        }});
    }

    // Runs one step; a refusal takes back every change made so far and raises.
    void Step(TWriteStep step, const std::function<void()>& action)
    {
        try {
            action();
        } catch (const ETokenError& error) {
            throw ECertWriteError(step, error, Undo());
        }
    }

    // Takes back every change made so far, newest first; returns what the token refused.
    std::vector<TUndoRefusal> Undo()
    {
        std::vector<TUndoRefusal> refusals;
        while (!undo.empty()) {
            TUndoStep last = std::move(undo.back());
            undo.pop_back();
            try {
                last.takeBack();
            } catch (const ETokenError& error) {
                refusals.push_back({last.step, error.what(), last.keptName});
            }
        }
        return refusals;
    }

    static TBytes Value(const TPKCS11AttributeTemplate& attributes, CK_ATTRIBUTE_TYPE type)
    {
        for (const TPKCS11Attribute& attribute : attributes.Attributes())
            if (attribute.AttributeType() == type)
                return attribute.Value();
        return {};
    }

    // How to take back one change; keptName: the copy of the certificate it puts back.
    struct TUndoStep {
        TWriteStep step;
        std::string keptName;
        std::function<void()> takeBack;
    };

    TPKCS11Session& session;
    TTokenObjects& objects;
    const TKeyRecord& record;
    TCertificateKeeper& keeper;
    const TBytes cert;
    // Where an interrupted write may have left a certificate: under the renewal's identifier,
    // when the pair is to move there.
    bool renewalIdIsFree = false;
    std::optional<CK_OBJECT_HANDLE> newCertificate;
    std::vector<CK_OBJECT_HANDLE> oldCertificates;
    std::vector<TUndoStep> undo;
};
}

TIdOutcome WriteCertificate(TPKCS11Session& session, TTokenObjects& objects, const TKeyRecord& record,
                            TCertificateKeeper& keeper)
{
    try {
        return TCertWrite(session, objects, record, keeper).Run();
    } catch (const ECertWriteError&) {
        throw;
    } catch (const ETokenError& error) {
        // Reading the token's objects, before anything changed.
        throw ECertWriteError(TWriteStep::FindKeys, error);
    }
}

bool PutBackCertificate(TPKCS11Session& session, TTokenObjects& objects, const TKeptCertificate& certificate)
{
    std::vector<TCertificateObject>& certificates = objects.Certificates();
    auto onToken = [&](auto&& holds) { return std::any_of(certificates.begin(), certificates.end(), holds); };
    if (onToken([&](const TCertificateObject& c) { return SameBytes(c.value, certificate.value); }))
        return false;
    // A write that got through all but its last check may have left the renewal in place.
    for (const TPublicKeyObject& key : objects.PublicKeys())
        if (CarriesPublicKey(certificate.value, key.value.value) &&
            onToken([&](const TCertificateObject& c) { return CarriesPublicKey(c.value, key.value.value); }))
            return false;
    TPKCS11AttributeTemplate attributes = CertificateTemplate(certificate.label, certificate.id, certificate.value);
    const TPKCS11Object created = session.CreateObject(attributes);
    certificates.push_back({created.Handle(), certificate.id, certificate.value});
    return true;
}
