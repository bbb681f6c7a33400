// SPDX-License-Identifier: Apache-2.0
#include "certs/Matching.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>

#include "certs/CertFacts.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"

namespace {

// Key usage bits that allow encipherment: keyEncipherment, dataEncipherment, keyAgreement.
constexpr std::uint8_t kEncipherUsage = 0x38;
// Leading bytes of a token key value that are never compared (tag and short length of an
// EC point, or the two leading bytes of a modulus).
constexpr std::size_t kSkippedKeyBytes = 2;
constexpr std::uint8_t kOctetStringTag = 0x04;

// Length of the header when value is exactly one DER OCTET STRING with a definite length of
// any form, 0 otherwise.
std::size_t OctetStringHeaderSize(std::span<const std::uint8_t> value)
{
    if (value.size() < 2 || value[0] != kOctetStringTag)
        return 0;
    if (value[1] < 0x80)
        return value[1] == value.size() - 2 ? 2 : 0;
    const std::size_t lengthBytes = value[1] & 0x7F;
    if (lengthBytes == 0 || 2 + lengthBytes > value.size())
        return 0;
    const std::size_t header = 2 + lengthBytes;
    std::size_t contentLen = 0;
    for (std::size_t i = 2; i < header; ++i) {
        contentLen = (contentLen << 8) | value[i];
        if (contentLen > value.size())
            return 0;
    }
    return header + contentLen == value.size() ? header : 0;
}

// The part of the token's key value that must occur in the certificate. An EC point with a
// long-form length (P-521) keeps a length byte in third place, so a whole OCTET STRING loses
// its whole header.
std::span<const std::uint8_t> ComparedKeyBytes(const TBytes& pubkey)
{
    const std::size_t header = OctetStringHeaderSize(pubkey);
    const std::size_t skip = header != 0 ? header : kSkippedKeyBytes;
    if (pubkey.size() <= skip)
        return {};
    return std::span<const std::uint8_t>(pubkey).subspan(skip);
}

// True when the certificate's key usage cannot be read as one byte or allows encipherment.
bool AllowsEncipherment(const TBytes& cert)
{
    std::uint8_t usage = 0;
    int len = 0;
    const int rc = DerGetValue(cert, certpath::kKeyUsage, &usage, len, 1);
    return rc != DER_OK || len != 1 || (usage & kEncipherUsage) != 0;
}

// Among folder certificates for one key: a CA-issued one ranks above a self-issued one, then
// the later notAfter; an unreadable notAfter ranks last.
bool RanksAbove(const TBytes& a, const TBytes& b)
{
    const bool aSelf = IsSelfIssued(a), bSelf = IsSelfIssued(b);
    if (aSelf != bSelf)
        return bSelf;
    double aNotAfter = 0, bNotAfter = 0;
    if (DerGetTime(a, certpath::kNotAfter, aNotAfter) != DER_OK)
        return false;
    if (DerGetTime(b, certpath::kNotAfter, bNotAfter) != DER_OK)
        return true;
    return aNotAfter > bNotAfter;
}

// Why a certificate that carries the key is not taken for it; Outranked for one newer than the
// token's, until it proves chosen.
TCertUse UseFor(TCertComparison comparison, bool expired, bool heldBack)
{
    if (comparison == TCertComparison::Identical)
        return TCertUse::Identical;
    if (expired)
        return TCertUse::Expired;
    if (heldBack && comparison != TCertComparison::NotNewer)
        return TCertUse::NotYetValid;
    return comparison == TCertComparison::NotNewer ? TCertUse::NotNewer : TCertUse::Outranked;
}

}  // namespace

bool IsSelfIssued(const TBytes& cert)
{
    return SameBytes(DerGetBytes(cert, certpath::kIssuer), DerGetBytes(cert, certpath::kSubject));
}

bool PublicKeyMatches(const std::uint8_t* certBytes, std::int32_t certLen, const std::uint8_t* tokenBytes,
                      std::int32_t tokenLen)
{
    // An empty token value would be found everywhere; it matches nothing.
    if (tokenLen < 1 || certLen < tokenLen)
        return false;
    const std::uint8_t* certEnd = certBytes + certLen;
    const std::uint8_t* tokenEnd = tokenBytes + tokenLen;
    if (std::search(certBytes, certEnd, tokenBytes, tokenEnd) != certEnd)
        return true;
    return std::search(certBytes, certEnd, std::make_reverse_iterator(tokenEnd),
                       std::make_reverse_iterator(tokenBytes)) != certEnd;
}

bool CarriesPublicKey(const TBytes& cert, const TBytes& pubkey)
{
    int pos = -1, len = 0;
    if (DerLocate(cert, certpath::kSubjectPublicKey, pos, len) != DER_OK || pos < 0)
        return false;
    const auto compared = ComparedKeyBytes(pubkey);
    return PublicKeyMatches(cert.data() + pos, len, compared.data(), static_cast<std::int32_t>(compared.size()));
}

TCertComparison CompareCertificates(const TBytes& newCert, const TBytes& curCert)
{
    if (curCert.empty())
        return TCertComparison::NoCurrent;
    if (SameBytes(newCert, curCert))
        return TCertComparison::Identical;
    if (IsSelfIssued(curCert) && !IsSelfIssued(newCert))
        return TCertComparison::CaIssuedOverSelfIssued;
    // An unreadable expiry never makes a certificate newer, nor keeps an old one in place.
    double newNotAfter = 0, curNotAfter = 0;
    if (DerGetTime(newCert, certpath::kNotAfter, newNotAfter) != DER_OK)
        return TCertComparison::NotNewer;
    if (DerGetTime(curCert, certpath::kNotAfter, curNotAfter) != DER_OK)
        return TCertComparison::LaterNotAfter;
    return newNotAfter > curNotAfter ? TCertComparison::LaterNotAfter : TCertComparison::NotNewer;
}

bool IsNewerCertificate(const TBytes& newCert, const TBytes& curCert, bool& someEquals)
{
    const TCertComparison comparison = CompareCertificates(newCert, curCert);
    if (comparison == TCertComparison::Identical)
        someEquals = true;
    return comparison != TCertComparison::Identical && comparison != TCertComparison::NotNewer;
}

TMatchReport MatchCertificates(std::vector<TKeyRecord>& keys, const std::vector<TBytes>& certs, bool& someEquals,
                               double now)
{
    for (TKeyRecord& key : keys)
        key.params.clear();
    someEquals = false;
    TMatchReport report{std::vector<TKeyMatch>(keys.size()), std::vector<TCertOutcome>(certs.size())};
    std::vector<bool> holdsValid;  // the token's certificate of each key is valid at now
    for (const TKeyRecord& key : keys)
        holdsValid.push_back(!key.cert.empty() && ValidityAt(key.cert, now) == TValidity::Current);

    for (std::size_t c = 0; c < certs.size(); ++c) {
        const TBytes& cert = certs[c];
        int pos = -1, len = 0;
        if (DerLocate(cert, certpath::kSubjectPublicKey, pos, len) != DER_OK || pos < 0)
            continue;
        std::optional<TValidity> validity;  // read once the certificate fits a key
        for (std::size_t k = 0; k < keys.size(); ++k) {
            TKeyRecord& key = keys[k];
            TKeyMatch& match = report.keys[k];
            const auto compared = ComparedKeyBytes(key.pubkey);
            if (!PublicKeyMatches(cert.data() + pos, len, compared.data(), static_cast<std::int32_t>(compared.size())))
                continue;
            if (!validity)
                validity = ValidityAt(cert, now);
            const bool expired = *validity == TValidity::Expired;
            const bool heldBack = *validity == TValidity::NotYetValid && holdsValid[k];
            match.fits = true;
            const TCertComparison comparison = CompareCertificates(cert, key.cert);
            TCertOutcome& outcome = report.certs[c];
            if (outcome.key < 0)
                outcome = {UseFor(comparison, expired, heldBack), static_cast<int>(k)};
            if (comparison == TCertComparison::Identical) {
                someEquals = true;
                if (match.chosen < 0)
                    match.comparison = comparison;
            }
            if (comparison == TCertComparison::Identical || comparison == TCertComparison::NotNewer)
                continue;
            // An expired renewal is never written, nor does it hide a valid one.
            if (expired) {
                match.expired = static_cast<int>(c);
                continue;
            }
            if (heldBack) {
                if (match.notYetValid < 0 || RanksAbove(cert, certs[static_cast<std::size_t>(match.notYetValid)]))
                    match.notYetValid = static_cast<int>(c);
                continue;
            }
            // The choice so far stays only when it ranks above this one.
            if (match.chosen >= 0 && RanksAbove(key.params, cert))
                continue;
            match.chosen = static_cast<int>(c);
            match.comparison = comparison;
            key.encAllow = AllowsEncipherment(cert);
            key.kid = DerGetBytes(cert, certpath::kSubjectKeyId);
            key.params = cert;
        }
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const int chosen = report.keys[k].chosen;
        if (chosen >= 0 && report.certs[static_cast<std::size_t>(chosen)].use != TCertUse::Chosen)
            report.certs[static_cast<std::size_t>(chosen)] = {TCertUse::Chosen, static_cast<int>(k)};
    }
    return report;
}
