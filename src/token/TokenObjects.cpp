// SPDX-License-Identifier: Apache-2.0
#include "token/TokenObjects.h"

#include <algorithm>
#include <iterator>

#include "p11/Pkcs11Session.h"

namespace {
// Every object of one class that the session can find, using a template that holds CKA_CLASS
// alone.
std::vector<TPKCS11Object> ObjectsOfClass(TPKCS11Session& session, CK_OBJECT_CLASS objectClass)
{
    TPKCS11AttributeTemplate filter;
    filter.Add(CKA_CLASS).SetValueAsObjClass(objectClass);
    return session.FindObjects(filter);
}

// Positions in kPublicKeyAttributes and in the values read for it; both lists must keep this
// order.
enum { Label, Id, KeyType, Bits, Modulus, EcPoint, Value };
const std::vector<CK_ATTRIBUTE_TYPE> kPublicKeyAttributes = {CKA_LABEL,   CKA_ID,       CKA_KEY_TYPE, CKA_MODULUS_BITS,
                                                             CKA_MODULUS, CKA_EC_POINT, CKA_VALUE};

// True when exactly the values that a key of its type lacks are marked unavailable, so that
// none of them can be a value too long for the room offered.
bool KeyTypeExplainsTheGaps(const std::vector<std::optional<TBytes>>& values)
{
    if (!values[Label] || !values[Id] || !values[KeyType])
        return false;
    // Only the three key types checked below pass. Any other type, or a missing label, identifier
    // or type, sends ReadPublicKey to GetAttributes.
    const CK_KEY_TYPE keyType = AttributeNumber(*values[KeyType]);
    if (keyType != CKK_RSA && keyType != CKK_EC && keyType != CKK_DSA)
        return false;
    // Each attribute must be present exactly when the key type has it. An EC key passes with an EC
    // point and with no modulus bits, modulus or value. If its EC point were missing, the check
    // would fail.
    return values[Bits].has_value() == (keyType == CKK_RSA) && values[Modulus].has_value() == (keyType == CKK_RSA) &&
        values[EcPoint].has_value() == (keyType == CKK_EC) && values[Value].has_value() == (keyType == CKK_DSA);
}

TPublicKeyObject ReadPublicKey(TPKCS11Object& object)
{
    std::optional<std::vector<std::optional<TBytes>>> atOnce =
        object.ReadAtOnce(kPublicKeyAttributes, kAttributeSizeHint);
    // The one-call read is kept only where its gaps are explained; otherwise GetAttributes reads
    // the same list again.
    std::vector<std::optional<TBytes>> values =
        atOnce && KeyTypeExplainsTheGaps(*atOnce) ? std::move(*atOnce) : object.GetAttributes(kPublicKeyAttributes);
    // Moves a value out, or gives empty bytes where it is absent; each index is taken at most once
    // on any path below.
    auto take = [&](int index) { return std::move(values[index]).value_or(TBytes{}); };
    TPublicKeyObject key;
    key.handle = object.Handle();
    const TBytes label = take(Label);
    key.label.assign(label.begin(), label.end());
    key.id = take(Id);
    key.keyType = AttributeNumber(take(KeyType));
    key.modulusBits = AttributeNumber(take(Bits));
    // An RSA key with a modulus keeps that modulus. A DSA key without one keeps CKA_VALUE. Every
    // other case, EC keys among them, keeps the EC point.
    if (TBytes modulus = take(Modulus); !modulus.empty())
        key.value = {std::move(modulus), TPublicKeyValue::Modulus};
    else if (key.keyType == CKK_DSA)
        key.value = {take(Value), TPublicKeyValue::DsaValue};
    else
        key.value = {take(EcPoint), TPublicKeyValue::EcPoint};
    return key;
}

// CKA_ID and CKA_VALUE must stay at positions 0 and 1: ReadCertificate reads them there and puts
// the rest, from position 2 on, into shown.
const std::vector<CK_ATTRIBUTE_TYPE> kCertificateAttributes = {CKA_ID,     CKA_VALUE,         CKA_LABEL,  CKA_SUBJECT,
                                                               CKA_ISSUER, CKA_SERIAL_NUMBER, CKA_PRIVATE};

// A certificate with what it takes to create it again, in one call where the module shows
// its identifier and value within the room offered: the other values are parts of the value
// or short, so one that is missing then is absent, not too long.
TCertificateObject ReadCertificate(TPKCS11Object& object)
{
    std::optional<std::vector<std::optional<TBytes>>> atOnce =
        object.ReadAtOnce(kCertificateAttributes, kAttributeSizeHint);
    std::vector<std::optional<TBytes>> values =
        atOnce && (*atOnce)[0] && (*atOnce)[1] ? std::move(*atOnce) : object.GetAttributes(kCertificateAttributes);
    TCertificateObject certificate{
        object.Handle(), std::move(values[0]).value_or(TBytes{}), std::move(values[1]).value_or(TBytes{}), {}};
    // Absent values are left out of shown, so it holds only what the token gave.
    for (std::size_t i = 2; i < values.size(); ++i)
        if (values[i])
            certificate.shown.emplace_back(kCertificateAttributes[i], std::move(*values[i]));
    return certificate;
}
}  // namespace

std::vector<TPublicKeyObject>& TTokenObjects::PublicKeys()
{
    // Read on first use and kept until Forget.
    if (!FPublicKeys) {
        std::vector<TPublicKeyObject> keys;
        for (TPKCS11Object& object : ObjectsOfClass(FSession, CKO_PUBLIC_KEY))
            keys.push_back(ReadPublicKey(object));
        FPublicKeys = std::move(keys);
    }
    return *FPublicKeys;
}

void TTokenObjects::ListCertificates()
{
    if (FCertificates)
        return;
    const std::size_t publicKeys = PublicKeys().size();
    std::vector<TPKCS11Object> listed = ObjectsOfClass(FSession, CKO_CERTIFICATE);
    // A search by identifier costs about four calls (init, a batch of handles, the empty
    // batch that ends it, final), reading a certificate one. The job searches each public
    // key's identifier and each renewal's, so reading all pays until the certificates
    // clearly outnumber what those searches cost.
    FScoped = listed.size() > 4 * publicKeys + 16;
    // For example, with 3 public keys the bound is 4 × 3 + 16 = 28, so 29 certificates go scoped
    // and 28 are all read. The list is engaged even when scoped and left empty, because Search and
    // Known dereference it.
    FCertificates.emplace();
    // A fresh listing forgets which identifiers were searched.
    FSearchedIds.clear();
    if (!FScoped)
        for (TPKCS11Object& object : listed)
            FCertificates->push_back(ReadCertificate(object));
}

std::vector<TCertificateObject> TTokenObjects::Search(CK_ATTRIBUTE_TYPE type, const TBytes& value)
{
    TPKCS11AttributeTemplate filter;
    filter.Add(CKA_CLASS).SetValueAsObjClass(CKO_CERTIFICATE);
    filter.Add(type).SetValueAsByteArray(value);
    std::vector<TCertificateObject> found;
    for (TPKCS11Object& object : FSession.FindObjects(filter)) {
        // Handles already read are reused, so a certificate found by several searches is read and
        // stored only once.
        auto known = std::find_if(FCertificates->begin(), FCertificates->end(),
                                  [&](const TCertificateObject& c) { return c.handle == object.Handle(); });
        if (known == FCertificates->end()) {
            FCertificates->push_back(ReadCertificate(object));
            known = FCertificates->end() - 1;
        }
        found.push_back(*known);
    }
    return found;
}

std::vector<TCertificateObject> TTokenObjects::Known(const std::function<bool(const TCertificateObject&)>& wanted) const
{
    std::vector<TCertificateObject> found;
    // Keeps the order of FCertificates; callers run ListCertificates first, which engages it.
    std::copy_if(FCertificates->begin(), FCertificates->end(), std::back_inserter(found), wanted);
    return found;
}

std::vector<TCertificateObject> TTokenObjects::CertificatesWithIds(const std::vector<TBytes>& ids)
{
    ListCertificates();
    auto among = [](const std::vector<TBytes>& list, const TBytes& id) {
        return std::any_of(list.begin(), list.end(), [&](const TBytes& known) { return SameBytes(known, id); });
    };
    // When scoped, each identifier is searched once per listing: asking for A and B after A was
    // searched searches only B.
    if (FScoped)
        for (const TBytes& id : ids)
            if (!among(FSearchedIds, id)) {
                (void)Search(CKA_ID, id);  // what it finds joins the certificates read
                FSearchedIds.push_back(id);
            }
    return Known([&](const TCertificateObject& c) { return among(ids, c.id); });
}

std::vector<TCertificateObject> TTokenObjects::CertificatesWithValue(const TBytes& value)
{
    ListCertificates();
    // Searches by value every time, since searched values are not remembered, and returns the
    // certificates in the search's order.
    if (FScoped)
        return Search(CKA_VALUE, value);
    return Known([&](const TCertificateObject& c) { return SameBytes(c.value, value); });
}

void TTokenObjects::Added(TCertificateObject certificate)
{
    // Only a list already read is kept current; an unread list sees the change when it is read.
    if (FCertificates)
        FCertificates->push_back(std::move(certificate));
}

void TTokenObjects::Removed(CK_OBJECT_HANDLE certificate)
{
    if (FCertificates)
        std::erase_if(*FCertificates, [&](const TCertificateObject& c) { return c.handle == certificate; });
}

std::vector<TPrivateKeyObject>& TTokenObjects::PrivateKeys()
{
    // Each key is read with its CKA_ID in one call, offering kAttributeSizeHint bytes; the modulus
    // waits until Modulus asks for it.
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
    // Read once per key and cached on it.
    if (!key.modulus)
        key.modulus = Object(key.handle).GetAttributeAsBytes(CKA_MODULUS);
    return *key.modulus;
}

void TTokenObjects::Forget()
{
    // Clears every list and the searched identifiers, so the next use lists afresh and decides
    // scoping again.
    FPublicKeys.reset();
    FCertificates.reset();
    FPrivateKeys.reset();
    FSearchedIds.clear();
}

TPKCS11Object TTokenObjects::Object(CK_OBJECT_HANDLE handle) const
{
    return FSession.Object(handle);
}
