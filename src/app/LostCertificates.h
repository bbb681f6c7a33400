// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/CertArchive.h"
#include "common/KeyRecord.h"

class TPKCS11Session;
class TPKCS11Token;
class TTokenObjects;

// The token as its marks name it.
TTokenIdentity TokenIdentityOf(TPKCS11Token& token);

// What the put-back did and left.
struct TPutBack {
    std::vector<TLostCertificate> putBack;
    // Marks of this token still standing: the pairs that this run renews.
    std::vector<TLostCertificate> renewed;
    // One Ukrainian paragraph for each mark or copy left alone, naming it and saying why.
    std::vector<std::string> leftAlone;
};

// Puts back on the token the certificates that earlier failed writes on it could not put
// back, except those of pairs that updates renew; login runs first when there is any. A
// certificate goes back only beside the key pair whose public key it carries, under that
// pair's identifier; nothing goes back by itself on a token whose serial number reads blank.
// Raises std::runtime_error, naming the copy, when the token refuses, or naming a file that
// is not a regular file of the user's, before the token is touched.
TPutBack PutBackLostCertificates(TPKCS11Session& session, TTokenObjects& objects, const TCertArchive& archive,
                                 const std::vector<TKeyRecord>& updates, const std::function<void()>& login);

// update's renewal is written: a lost certificate of its pair among renewed is not to be put
// back any more.
void ClearRenewedMarks(const TCertArchive& archive, const std::vector<TLostCertificate>& renewed,
                       const TKeyRecord& update);
