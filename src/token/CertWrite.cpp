// SPDX-License-Identifier: Apache-2.0
#include "token/CertWrite.h"

#include <algorithm>
#include <functional>

#include "certs/Matching.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"
#include "p11/Pkcs11Session.h"
#include "token/TokenObjects.h"
#include "token/WritePlan.h"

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

// The certificate created from attributes, as the inventory knows it.
TCertificateObject Created(CK_OBJECT_HANDLE handle, TPKCS11AttributeTemplate& attributes)
{
    TCertificateObject certificate{handle, {}, {}, {}};
    for (const TPKCS11Attribute& attribute : attributes.Attributes()) {
        const CK_ATTRIBUTE_TYPE type = attribute.AttributeType();
        if (type == CKA_ID)
            certificate.id = attribute.Value();
        else if (type == CKA_VALUE)
            certificate.value = attribute.Value();
        else if (type != CKA_CLASS && type != CKA_TOKEN && type != CKA_CERTIFICATE_TYPE)
            certificate.shown.emplace_back(type, attribute.Value());
    }
    return certificate;
}

// A removed certificate as the token showed it, to create it again.
TPKCS11AttributeTemplate SavedCertificate(const TCertificateObject& certificate)
{
    TPKCS11AttributeTemplate attributes;
    attributes.Add(CKA_CLASS).SetValueAsObjClass(CKO_CERTIFICATE);
    attributes.Add(CKA_TOKEN).SetValueAsBoolean(true);
    attributes.Add(CKA_CERTIFICATE_TYPE).SetValueAsNumber(CKC_X_509);
    attributes.Add(CKA_VALUE).SetValueAsByteArray(certificate.value);
    attributes.Add(CKA_ID).SetValueAsByteArray(certificate.id);
    for (const auto& [type, value] : certificate.shown)
        attributes.Add(type).SetValueAsByteArray(value);
    return attributes;
}

std::string Label(const TCertificateObject& certificate)
{
    for (const auto& [type, value] : certificate.shown)
        if (type == CKA_LABEL)
            return std::string(value.begin(), value.end());
    return {};
}

TPKCS11Attribute IdAttribute(const TBytes& id)
{
    TPKCS11Attribute attribute(CKA_ID);
    attribute.SetValueAsByteArray(id);
    return attribute;
}

// Runs a write's plan step by step. Each change that succeeds leaves how to take it back, so
// that a refused step puts the token back as it was.
class TCertWrite {
public:
    TCertWrite(TPKCS11Session& session, TTokenObjects& objects, const TKeyRecord& record, TCertificateKeeper& keeper)
        : FSession(session), FObjects(objects), FRecord(record), FKeeper(keeper), FCert(record.cert)
    {
    }

    // Tries the write as planned; where a refusal shows the token needs another way, plans
    // again from what the token holds once the refused try is taken back.
    TIdOutcome Run()
    {
        TWriteLimits limits;
        for (;;) {
            const TWritePlan plan = PlanWrite(Facts(), FRecord, FCert, limits);
            try {
                Execute(plan);
                return plan.outcome;
            } catch (const ECertWriteError& error) {
                if (!error.UndoRefusals().empty() || !Learn(error, plan, limits))
                    throw;
            }
        }
    }

private:
    // What a refused try teaches of the token; false when nothing new, so a write is tried
    // at most once for each limit.
    static bool Learn(const ECertWriteError& error, const TWritePlan& plan, TWriteLimits& limits)
    {
        const bool idStep =
            error.Step() == TWriteStep::ChangePrivateKeyId || error.Step() == TWriteStep::ChangePublicKeyId;
        if (idStep && IdIsFixed(error.Rv()) && !limits.keepOwnId) {
            // The token does not let one of the keys change its identifier: the certificate
            // takes the pair's identifier instead.
            limits.keepOwnId = true;
            return true;
        }
        if (error.Step() == TWriteStep::CreateCertificate && RemovalMayHelp(error.Rv()) &&
            !plan.oldCertificates.empty() && !limits.removeFirst) {
            limits.removeFirst = true;
            return true;
        }
        return false;
    }

    // The keys, and the certificates under the identifiers the plan looks at: those of the
    // public keys with the record's key value (the pair's own, or the pairs that one key is
    // stored as) and the record's. Every certificate the plan weighs (the pair's old ones, one
    // left by an interrupted write, another pair's under the new identifier) is under one of
    // them, so a token with many other certificates needs only these read. Then the moduli
    // the plan compares, each read once for the run.
    TWriteFacts Facts()
    {
        TWriteFacts facts{FObjects.PublicKeys(), {}, {}};
        std::vector<TBytes> ids;
        if (!FRecord.kid.empty())
            ids.push_back(FRecord.kid);
        for (const TPublicKeyObject& key : facts.publicKeys)
            if (SameBytes(key.value.value, FRecord.pubkey) &&
                std::none_of(ids.begin(), ids.end(), [&](const TBytes& id) { return SameBytes(id, key.id); }))
                ids.push_back(key.id);
        facts.certificates = FObjects.CertificatesWithIds(ids);
        std::vector<TPrivateKeyObject>& privateKeys = FObjects.PrivateKeys();
        facts.privateKeys = privateKeys;
        const std::vector<CK_OBJECT_HANDLE> wanted = ModuliToRead(facts, FRecord, FCert);
        for (TPrivateKeyObject& key : privateKeys)
            if (std::find(wanted.begin(), wanted.end(), key.handle) != wanted.end())
                FObjects.Modulus(key);
        facts.privateKeys = privateKeys;
        return facts;
    }

    // The plan's steps, in its order (see PlanWrite for why). A refused step takes back
    // what the steps before it changed and ends the plan.
    void Execute(const TWritePlan& plan)
    {
        bool keysMoved = false;
        for (const TPlannedStep& step : plan.steps) {
            switch (step.kind) {
            case TPlannedStep::ChangeId:
                ChangeId(step.step, step.handle, step.from, step.id);
                keysMoved = true;
                break;
            case TPlannedStep::CreateCertificate: {
                TPKCS11AttributeTemplate attributes = CertificateTemplate(FRecord.name, step.id, FCert);
                FNewCertificate = Create(attributes);
                break;
            }
            case TPlannedStep::ReuseCertificate: FNewCertificate = step.handle; break;
            case TPlannedStep::RemoveCertificates:
                for (const TCertificateObject& certificate : plan.oldCertificates)
                    Remove(certificate);
                break;
            case TPlannedStep::Verify:
                Verify(step.id,
                       keysMoved ? std::vector{plan.publicKey, plan.privateKey} : std::vector<CK_OBJECT_HANDLE>{});
                break;
            }
        }
    }

    // The certificate is read back once, as the token stored it, and where keys moved, each
    // key's identifier, one read each: a module may confirm a change it did not make.
    void Verify(const TBytes& id, const std::vector<CK_OBJECT_HANDLE>& keys)
    {
        TPKCS11AttributeTemplate certificate;
        certificate.Add(CKA_VALUE).SetValueAsByteArray(FCert);
        certificate.Add(CKA_ID).SetValueAsByteArray(id);
        TPKCS11AttributeTemplate keyId;
        keyId.Add(CKA_ID).SetValueAsByteArray(id);
        Step(TWriteStep::Verify, [&] {
            if (!FSession.Object(FNewCertificate).HasValues(certificate))
                throw ETokenError("токен повертає для записаного сертифіката інші значення, ніж записано");
            for (CK_OBJECT_HANDLE key : keys)
                if (!FSession.Object(key).HasValues(keyId))
                    throw ETokenError("токен повертає для ключа інший CKA_ID, ніж записано");
        });
    }

    CK_OBJECT_HANDLE Create(TPKCS11AttributeTemplate& attributes)
    {
        CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
        Step(TWriteStep::CreateCertificate, [&] { handle = FSession.CreateObject(attributes).Handle(); });
        FObjects.Added(Created(handle, attributes));
        FUndo.push_back({TWriteStep::CreateCertificate, {}, [this, handle] { DestroyCertificate(handle); }});
        return handle;
    }

    void Remove(const TCertificateObject& certificate)
    {
        const TKeptCertificate kept{certificate.value, certificate.id, Label(certificate)};
        std::string name;
        Step(TWriteStep::SaveOldCertificate, [&] {
            if (kept.value.empty())
                throw ETokenError("the token does not show the certificate's value");
            try {
                name = FKeeper.Keep(kept);
            } catch (const ETokenError&) {
                throw;
            } catch (const std::exception& error) {
                throw ETokenError(error.what());
            }
        });
        Step(TWriteStep::RemoveOldCertificate, [&] { DestroyCertificate(certificate.handle); });
        FUndo.push_back({TWriteStep::RemoveOldCertificate, name, [this, certificate, kept, name] {
                             try {
                                 TPKCS11AttributeTemplate saved = SavedCertificate(certificate);
                                 TCertificateObject again = certificate;
                                 again.handle = FSession.CreateObject(saved).Handle();
                                 FObjects.Added(std::move(again));
                             } catch (const ETokenError&) {
                                 MarkNotPutBack(name, kept);
                                 throw;
                             }
                         }});
    }

    void MarkNotPutBack(const std::string& name, const TKeptCertificate& kept)
    {
        try {
            FKeeper.MarkNotPutBack(name, kept);
        } catch (const std::exception&) {
            // The message names the copy all the same, for the user to put it back.
        }
    }

    void DestroyCertificate(CK_OBJECT_HANDLE handle)
    {
        FSession.DestroyObject(FSession.Object(handle));
        FObjects.Removed(handle);
    }

    // Sets the identifier of the key handle from from to target; the inventory follows.
    void ChangeId(TWriteStep step, CK_OBJECT_HANDLE handle, const TBytes& from, const TBytes& target)
    {
        Step(step, [&] { SetId(handle, target); });
        FUndo.push_back({step, {}, [this, handle, from] { SetId(handle, from); }});
    }

    void SetId(CK_OBJECT_HANDLE handle, const TBytes& id)
    {
        TPKCS11Attribute attribute = IdAttribute(id);
        FSession.Object(handle).SetAttribute(attribute);
        for (TPublicKeyObject& key : FObjects.PublicKeys())
            if (key.handle == handle)
                key.id = id;
        for (TPrivateKeyObject& key : FObjects.PrivateKeys())
            if (key.handle == handle)
                key.id = id;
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
        while (!FUndo.empty()) {
            TUndoStep last = std::move(FUndo.back());
            FUndo.pop_back();
            try {
                last.takeBack();
            } catch (const ETokenError& error) {
                refusals.push_back({last.step, error.what(), last.keptName});
            }
        }
        return refusals;
    }

    // How to take back one change; keptName: the copy of the certificate it puts back.
    struct TUndoStep {
        TWriteStep step;
        std::string keptName;
        std::function<void()> takeBack;
    };

    TPKCS11Session& FSession;
    TTokenObjects& FObjects;
    const TKeyRecord& FRecord;
    TCertificateKeeper& FKeeper;
    const TBytes FCert;
    CK_OBJECT_HANDLE FNewCertificate = CK_INVALID_HANDLE;
    std::vector<TUndoStep> FUndo;
};
}  // namespace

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
    if (!objects.CertificatesWithValue(certificate.value).empty())
        return false;
    // A write that got through all but its last check may have left the renewal in place.
    // It stands under the identifier of the pair's public key, since the public key moves
    // last, and a refused write puts the identifiers back.
    for (const TPublicKeyObject& key : objects.PublicKeys()) {
        if (!CarriesPublicKey(certificate.value, key.value.value))
            continue;
        const std::vector<TCertificateObject> pairs = objects.CertificatesWithId(key.id);
        if (std::any_of(pairs.begin(), pairs.end(),
                        [&](const TCertificateObject& c) { return CarriesPublicKey(c.value, key.value.value); }))
            return false;
    }
    TPKCS11AttributeTemplate attributes = CertificateTemplate(certificate.label, certificate.id, certificate.value);
    objects.Added(Created(session.CreateObject(attributes).Handle(), attributes));
    return true;
}
