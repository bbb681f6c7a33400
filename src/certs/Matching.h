#pragma once
#include <cstdint>
#include <vector>

#include "common/Bytes.h"
#include "common/KeyRecord.h"

// True when the token range occurs inside the certificate range, forwards or byte-reversed.
bool PublicKeyMatches(const std::uint8_t* certBytes, std::int32_t certLen,
                      const std::uint8_t* tokenBytes, std::int32_t tokenLen);
// True when the certificate's subject public key holds the token's key value pubkey.
bool CarriesPublicKey(const TBytes& cert, const TBytes& pubkey);
// True when newCert is to replace curCert; sets someEquals when the two are identical.
bool IsNewerCertificate(const TBytes& newCert, const TBytes& curCert, bool& someEquals);
// Chooses for each key the folder certificate to write (params, kid, encAllow).
void MatchCertificates(std::vector<TKeyRecord>& keys, const std::vector<TBytes>& certs, bool& someEquals);
