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

// The token's serial number, without padding, as its copies are named by.
std::string TokenSerialText(TPKCS11Token& token);

// Puts back on the token the certificates that earlier failed writes on it could not put
// back, except those of pairs that updates renew; login runs first when there is any.
// Returns those put back. Raises std::runtime_error, naming the copy, when the token refuses.
std::vector<TLostCertificate> PutBackLostCertificates(TPKCS11Session& session, TTokenObjects& objects,
                                                      const TCertArchive& archive,
                                                      const std::vector<TKeyRecord>& updates,
                                                      const std::function<void()>& login);

// update's renewal is written: a lost certificate of its pair is not to be put back any more.
void ClearRenewedMarks(const TCertArchive& archive, const TKeyRecord& update);
