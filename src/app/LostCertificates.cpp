// SPDX-License-Identifier: Apache-2.0
#include "app/LostCertificates.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>

#include "certs/Matching.h"
#include "token/Token.h"
#include "token/TokenFieldText.h"

namespace {
// Only the public key is compared: a renewal matches a lost certificate whatever its label or
// identifier.
bool Renews(const TKeyRecord& update, const TLostCertificate& lost)
{
    return CarriesPublicKey(lost.certificate.value, update.pubkey);
}

// The pair whose public key the certificate carries, the one under the mark's identifier
// first where several do.
std::optional<TPublicKeyObject> PairOf(TTokenObjects& objects, const TKeptCertificate& certificate)
{
    std::optional<TPublicKeyObject> pair;
    // Every key is scanned. The first carrying key is taken, and it is replaced only by one under
    // the certificate's identifier, so a match under that identifier wins in any order. The result
    // is empty when no key matches.
    for (const TPublicKeyObject& key : objects.PublicKeys())
        if (CarriesPublicKey(certificate.value, key.value.value) && (!pair || key.id == certificate.id))
            pair = key;
    return pair;
}

// Whether the token holds the certificate, or another certificate of the pair, already.
bool PairHoldsCertificate(TTokenObjects& objects, const TPublicKeyObject& pair, const TKeptCertificate& certificate)
{
    // An identical certificate anywhere on the token counts as held, and so does any certificate
    // under the pair's identifier that carries the pair's key.
    if (!objects.CertificatesWithValue(certificate.value).empty())
        return true;
    const std::vector<TCertificateObject> held = objects.CertificatesWithId(pair.id);
    return std::any_of(held.begin(), held.end(),
                       [&](const TCertificateObject& c) { return CarriesPublicKey(c.value, pair.value.value); });
}

std::string NoPairText(const TLostCertificate& lost)
{
    return "Сертифікат «" + lost.certificate.label + "» із файлу " + lost.name +
        " не повернуто на токен: на токені немає ключової пари, відкритий ключ якої він містить.";
}

std::string BlankSerialText(const TLostCertificate& lost)
{
    return "Сертифікат «" + lost.certificate.label + "» із файлу " + lost.name +
        " не повернуто на токен автоматично: токен не має серійного номера, тому не можна певно сказати, що "
        "сертифікат знято саме з нього. Щоб повернути його, скопіюйте цей файл у папку сертифікатів і запустіть "
        "програму ще раз.";
}

std::string UnreadableText(const TUnreadableMark& mark)
{
    return "Позначку " + mark.name + " пропущено: " + mark.why + ".";
}
}  // namespace

TTokenIdentity TokenIdentityOf(TPKCS11Token& token)
{
    CK_TOKEN_INFO info{};
    // An identity with every field empty when the token's info cannot be read.
    if (!token.GetTokenInfo(info))
        return {};
    return {FieldText(info.manufacturerID), FieldText(info.model), SerialText(info)};
}

TPutBack PutBackLostCertificates(TPKCS11Session& session, TTokenObjects& objects, const TCertArchive& archive,
                                 const std::vector<TKeyRecord>& updates, const std::function<void()>& login)
{
    TMarkScan scan = archive.NotPutBack();
    TPutBack result;
    // Unreadable marks are only reported; they never stop the put-back.
    for (const TUnreadableMark& mark : scan.unreadable)
        result.leftAlone.push_back(UnreadableText(mark));
    auto renewed = [&](const TLostCertificate& certificate) {
        return std::any_of(updates.begin(), updates.end(),
                           [&](const TKeyRecord& update) { return Renews(update, certificate); });
    };
    // Renewed certificates are copied out before they are erased from lost; the other order would
    // leave result.renewed empty.
    std::copy_if(scan.lost.begin(), scan.lost.end(), std::back_inserter(result.renewed), renewed);
    std::erase_if(scan.lost, renewed);
    // Renewed unsure marks are dropped without being reported, as the renewal will cover that
    // pair.
    std::erase_if(scan.unsure, renewed);
    // Certificates of a token with a blank serial are never written, and their marks are never
    // cleared; only those whose pair exists and lacks a certificate are reported.
    for (const TLostCertificate& certificate : scan.unsure) {
        const std::optional<TPublicKeyObject> pair = PairOf(objects, certificate.certificate);
        if (pair && !PairHoldsCertificate(objects, *pair, certificate.certificate))
            result.leftAlone.push_back(BlankSerialText(certificate));
    }
    bool loggedIn = false;
    for (const TLostCertificate& certificate : scan.lost) {
        const std::optional<TPublicKeyObject> pair = PairOf(objects, certificate.certificate);
        if (!pair) {
            result.leftAlone.push_back(NoPairText(certificate));
            continue;
        }
        if (!PairHoldsCertificate(objects, *pair, certificate.certificate)) {
            // std::exchange returns the old value, so login runs once, just before the first
            // write; if no certificate needs writing, it never runs.
            if (!std::exchange(loggedIn, true))
                login();
            TKeptCertificate placed = certificate.certificate;
            // The certificate goes under the pair's identifier, not the one its mark holds, so it
            // sits beside its key pair.
            placed.id = pair->id;
            try {
                // A false result leaves the certificate out of putBack, but its mark is still
                // cleared below.
                if (PutBackCertificate(session, objects, placed))
                    result.putBack.push_back(certificate);
            } catch (const ETokenError& error) {
                // The mark is not cleared on this path, so a later run tries the same certificate
                // again.
                throw std::runtime_error("Не вдалося повернути на токен сертифікат, збережений у файлі " +
                                         certificate.name + "\r\n" + error.what());
            }
        }
        // Reached also when the pair already holds the certificate; the no-pair case skips it via
        // continue, so that mark stays.
        archive.ClearMark(certificate);
    }
    return result;
}

void ClearRenewedMarks(const TCertArchive& archive, const std::vector<TLostCertificate>& renewed,
                       const TKeyRecord& update)
{
    // Only marks whose certificate carries this update's key are cleared; marks of other renewals
    // wait for their own writes.
    for (const TLostCertificate& lost : renewed)
        if (Renews(update, lost))
            archive.ClearMark(lost);
}
