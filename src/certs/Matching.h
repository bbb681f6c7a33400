// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <vector>

#include "common/Bytes.h"
#include "common/KeyRecord.h"

// True when the token range occurs inside the certificate range, forwards or byte-reversed.
bool PublicKeyMatches(const std::uint8_t* certBytes, std::int32_t certLen, const std::uint8_t* tokenBytes,
                      std::int32_t tokenLen);
// True when the certificate's subject public key holds the token's key value pubkey.
bool CarriesPublicKey(const TBytes& cert, const TBytes& pubkey);
// True when the certificate's issuer and subject are the same name.
bool IsSelfIssued(const TBytes& cert);
// How a certificate compares with the one it would replace; the first three replace it.
enum class TCertComparison { NoCurrent, CaIssuedOverSelfIssued, LaterNotAfter, Identical, NotNewer };
TCertComparison CompareCertificates(const TBytes& newCert, const TBytes& curCert);
// True when newCert is to replace curCert; sets someEquals when the two are identical.
bool IsNewerCertificate(const TBytes& newCert, const TBytes& curCert, bool& someEquals);

// What matching found for one key.
struct TKeyMatch {
    int chosen = -1;  // index of the chosen certificate, -1 when none
    // The chosen one against the token's; without a choice, Identical when a folder
    // certificate equals the token's, else NotNewer.
    TCertComparison comparison = TCertComparison::NotNewer;
    bool fits = false;  // some folder certificate carries the key
    int expired = -1;   // an expired certificate that would have been newer than the token's, -1 when none
    // A newer certificate whose time has not begun, held back while the token's still counts;
    // -1 when none.
    int notYetValid = -1;
};

// What became of one folder certificate, weighed for the first key it carries.
enum class TCertUse {
    Chosen,       // to be written (for this key or another)
    NoKey,        // it carries no key's public key
    Identical,    // the token holds it already
    Expired,      // its time is over
    NotYetValid,  // its time has not begun and the token's certificate still counts
    NotNewer,     // it is not newer than the token's
    Outranked,    // a newer folder certificate was chosen for the key
};

struct TCertOutcome {
    TCertUse use = TCertUse::NoKey;
    int key = -1;  // the key it is chosen for, else the first it carries; -1 for none
};

struct TMatchReport {
    std::vector<TKeyMatch> keys;      // one per key
    std::vector<TCertOutcome> certs;  // one per certificate
};

// Chooses for each key the folder certificate to write (params, kid, encAllow): of those newer
// than the token's and not expired at now (a date-time number), the newest (CA-issued over
// self-issued, then the later notAfter); of equally new ones the last in the list. One whose
// time has not begun is not chosen while the token's certificate is valid at now, so that a
// renewal never leaves the key without a valid certificate.
TMatchReport MatchCertificates(std::vector<TKeyRecord>& keys, const std::vector<TBytes>& certs, bool& someEquals,
                               double now);
