// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "token/Token.h"

// A certificate that a failed write could not put back on the token; name: its saved copy.
struct TLostCertificate {
    std::string name;
    TKeptCertificate certificate;
};

// The copies of the certificates that writes removed from one token, in the user's state
// folder: one DER file per certificate, named by the token's serial number, the label and
// the time. A certificate that could not be put back carries a mark beside its copy (the
// same name ending in ".lost", holding its identifier and label) until it is on the token
// again.
class TCertArchive : public TCertificateKeeper {
public:
    // folder: where the copies go (StateFolder()); serial: the token's serial number.
    TCertArchive(std::string folder, std::string serial);

    // Returns the copy's full path.
    std::string Keep(const TKeptCertificate& certificate) override;
    void MarkNotPutBack(const std::string& name, const TKeptCertificate& certificate) override;

    // The certificates of this token that its failed writes could not put back.
    std::vector<TLostCertificate> NotPutBack() const;
    // The certificate is on the token again, or a renewal took its place.
    void ClearMark(const TLostCertificate& lost) const;

private:
    std::string folder;
    std::string serial;
};
