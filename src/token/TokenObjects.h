// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Bytes.h"
#include "p11/Cryptoki.h"

class TPKCS11Session;
class TPKCS11Object;

// Bytes offered per value where one call is to read a certificate's attributes or a key's
// identifier: enough for a certificate of the usual sizes, so that the lengths need no call.
constexpr std::size_t kAttributeSizeHint = 8192;

// The value that identifies a public key, and the attribute it came from: CKA_MODULUS;
// when that is empty, CKA_VALUE of a DSA key (which has neither modulus nor EC point),
// else CKA_EC_POINT.
struct TPublicKeyValue {
    enum TSource { Modulus, DsaValue, EcPoint };
    TBytes value;
    TSource source = Modulus;
};

struct TPublicKeyObject {
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    std::string label;
    TBytes id;
    CK_KEY_TYPE keyType = 0;
    CK_ULONG modulusBits = 0;
    TPublicKeyValue value;
};

struct TPrivateKeyObject {
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    TBytes id;
    std::optional<TBytes> modulus;  // read only where a pair has to be told from another
};

// One attribute as the token showed it.
using TAttributeValue = std::pair<CK_ATTRIBUTE_TYPE, TBytes>;

struct TCertificateObject {
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    TBytes id;
    TBytes value;
    // The rest of what is needed to create it again as it was, where the token shows it:
    // CKA_LABEL, CKA_SUBJECT, CKA_ISSUER, CKA_SERIAL_NUMBER, CKA_PRIVATE.
    std::vector<TAttributeValue> shown;
};

// The token's keys and certificates as one session sees them, each read once; handles stay
// valid for the session's life. The run holds it beside its session; the writes keep the
// lists current.
//
// Certificates are read as far as the job needs them: on a token with few certificates
// beside its keys all of them, each in one call; on a token that holds many more (a card
// carrying a CA store), only those under the identifiers asked for, each identifier found
// by one search.
class TTokenObjects {
public:
    explicit TTokenObjects(TPKCS11Session& session) : FSession(session) { }

    std::vector<TPublicKeyObject>& PublicKeys();
    // Visible only after login: read on the first use after it.
    std::vector<TPrivateKeyObject>& PrivateKeys();
    // CKA_MODULUS of an RSA private key; empty where the token does not show one.
    const TBytes& Modulus(TPrivateKeyObject& key);

    // The certificates whose CKA_ID is id, or one of ids, in the order the inventory read them.
    std::vector<TCertificateObject> CertificatesWithId(const TBytes& id) { return CertificatesWithIds({id}); }
    std::vector<TCertificateObject> CertificatesWithIds(const std::vector<TBytes>& ids);
    // The certificates whose CKA_VALUE is value.
    std::vector<TCertificateObject> CertificatesWithValue(const TBytes& value);
    // What a write created or removed.
    void Added(TCertificateObject certificate);
    void Removed(CK_OBJECT_HANDLE certificate);

    // Reads everything afresh on its next use.
    void Forget();
    void ForgetPrivateKeys() { FPrivateKeys.reset(); }

    TPKCS11Object Object(CK_OBJECT_HANDLE handle) const;

private:
    void ListCertificates();
    // The certificates whose attribute type is value, read where not read before.
    std::vector<TCertificateObject> Search(CK_ATTRIBUTE_TYPE type, const TBytes& value);
    std::vector<TCertificateObject> Known(const std::function<bool(const TCertificateObject&)>& wanted) const;

    TPKCS11Session& FSession;
    std::optional<std::vector<TPublicKeyObject>> FPublicKeys;
    std::optional<std::vector<TPrivateKeyObject>> FPrivateKeys;
    // Every certificate, or (scoped) those read so far, in the order read.
    std::optional<std::vector<TCertificateObject>> FCertificates;
    bool FScoped = false;
    std::vector<TBytes> FSearchedIds;  // scoped: identifiers whose certificates are all read
};
