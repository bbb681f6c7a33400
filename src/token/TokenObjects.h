// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <optional>
#include <string>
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

struct TCertificateObject {
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    TBytes id;
    TBytes value;
};

// The token's keys and certificates as one session sees them, each searched for by its
// class and read once; handles stay valid for the session's life. The run holds it beside
// its session; the writes keep the lists current.
class TTokenObjects {
public:
    explicit TTokenObjects(TPKCS11Session& session) : FSession(session) {}

    std::vector<TPublicKeyObject>& PublicKeys();
    std::vector<TCertificateObject>& Certificates();
    // Visible only after login: read on the first use after it.
    std::vector<TPrivateKeyObject>& PrivateKeys();
    // CKA_MODULUS of an RSA private key; empty where the token does not show one.
    const TBytes& Modulus(TPrivateKeyObject& key);

    // Reads everything afresh on its next use.
    void Forget();
    void ForgetPrivateKeys() { FPrivateKeys.reset(); }

    TPKCS11Object Object(CK_OBJECT_HANDLE handle) const;

private:
    TPKCS11Session& FSession;
    std::optional<std::vector<TPublicKeyObject>> FPublicKeys;
    std::optional<std::vector<TCertificateObject>> FCertificates;
    std::optional<std::vector<TPrivateKeyObject>> FPrivateKeys;
};
