// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/HostFileError.h"
#include "token/Token.h"

// A token as the marks name it: its fields as read, trimmed alike everywhere.
struct TTokenIdentity {
    std::string manufacturer;
    std::string model;
    std::string serial;
};

// A certificate that a failed write could not put back on the token; name: its saved copy.
struct TLostCertificate {
    std::string name;
    TKeptCertificate certificate;
};

// A mark that is left alone: its path and why.
struct TUnreadableMark {
    std::string name;
    std::string why;
};

// What the marks in the folder say of one token.
struct TMarkScan {
    std::vector<TLostCertificate> lost;  // the token's own
    // The token's serial number reads blank: these may be of it or of another token of its
    // make, so they are not put back by themselves.
    std::vector<TLostCertificate> unsure;
    std::vector<TUnreadableMark> unreadable;
};

// The copies of the certificates that writes removed from one token, in the user's state
// folder: one DER file per certificate, named by the token's serial number, the label and
// the time. A certificate that could not be put back carries a mark beside its copy (the
// same name ending in ".lost", holding the token's manufacturer, model and serial number,
// the certificate's identifier and label) until it is on the token again.
class TCertArchive : public TCertificateKeeper {
public:
    // folder: where the copies go (StateFolder()).
    TCertArchive(std::string folder, TTokenIdentity token);

    // Why the folder cannot take copies; none when it can.
    std::optional<THostFileError> Problem() const;

    // Returns the copy's full path; raises std::runtime_error in the words the user reads.
    std::string Keep(const TKeptCertificate& certificate) override;
    void MarkNotPutBack(const std::string& name, const TKeptCertificate& certificate) override;

    // The marks of this token. A mark or copy that is not a regular file of the user's raises
    // THostFileError; one that cannot be read is only listed.
    TMarkScan NotPutBack() const;
    // The certificate is on the token again, or a renewal took its place.
    void ClearMark(const TLostCertificate& lost) const;

private:
    std::string KeepCopy(const TKeptCertificate& certificate);

    std::string FFolder;
    TTokenIdentity FToken;
};
