// SPDX-License-Identifier: Apache-2.0
#include "app/LostCertificates.h"

#include <algorithm>
#include <stdexcept>

#include "certs/Matching.h"
#include "token/Token.h"

namespace {
bool Renews(const TKeyRecord& update, const TLostCertificate& lost)
{
    return CarriesPublicKey(lost.certificate.value, update.pubkey);
}
}

std::string TokenSerialText(TPKCS11Token& token)
{
    CK_TOKEN_INFO info{};
    if (!token.GetTokenInfo(info))
        return {};
    std::string serial(reinterpret_cast<const char*>(info.serialNumber), sizeof info.serialNumber);
    while (!serial.empty() && (serial.back() == ' ' || serial.back() == '\0'))
        serial.pop_back();
    return serial;
}

std::vector<TLostCertificate> PutBackLostCertificates(TPKCS11Session& session, TTokenObjects& objects,
                                                      const TCertArchive& archive,
                                                      const std::vector<TKeyRecord>& updates,
                                                      const std::function<void()>& login)
{
    std::vector<TLostCertificate> lost = archive.NotPutBack();
    std::erase_if(lost, [&](const TLostCertificate& certificate) {
        return std::any_of(updates.begin(), updates.end(),
                           [&](const TKeyRecord& update) { return Renews(update, certificate); });
    });
    if (lost.empty())
        return lost;
    login();
    std::vector<TLostCertificate> putBack;
    for (const TLostCertificate& certificate : lost) {
        try {
            if (PutBackCertificate(session, objects, certificate.certificate))
                putBack.push_back(certificate);
        } catch (const ETokenError& error) {
            throw std::runtime_error("Не вдалося повернути на токен сертифікат, збережений у файлі " + certificate.name +
                                     "\r\n" + error.what());
        }
        archive.ClearMark(certificate);
    }
    return putBack;
}

void ClearRenewedMarks(const TCertArchive& archive, const TKeyRecord& update)
{
    for (const TLostCertificate& lost : archive.NotPutBack())
        if (Renews(update, lost))
            archive.ClearMark(lost);
}
