#pragma once
#include "common/Bytes.h"

class TPKCS11Object;

// The value that identifies a public-key object, and the attribute it came from.
struct TPublicKeyValue {
    enum TSource { Modulus, DsaValue, EcPoint };
    TBytes value;
    TSource source = Modulus;
};

// CKA_MODULUS; when that is empty, CKA_VALUE of a DSA key (which has neither modulus nor
// EC point), else CKA_EC_POINT.
TPublicKeyValue PublicKeyValue(TPKCS11Object& publicKey);
