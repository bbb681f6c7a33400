// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "common/KeyRecord.h"
#include "token/CertificateKeeper.h"
#include "p11/Pkcs11Attribute.h"
#include "p11/TokenError.h"

class TPKCS11Session;
class TTokenObjects;

// The steps of a certificate write, for the message that names the refused one.
enum class TWriteStep {
    FindKeys,
    CreateCertificate,
    SaveOldCertificate,
    ChangePrivateKeyId,
    RemoveOldCertificate,
    ChangePublicKeyId,
    Verify,
};

// A change the write could not take back: the step it belonged to and the token's answer.
// keptName: the copy of an old certificate that could not be put back on the token.
struct TUndoRefusal {
    TWriteStep step;
    std::string what;
    std::string keptName;
};

// A write that did not happen: what the write had changed is put back, except what
// UndoRefusals() names.
class ECertWriteError : public ETokenError {
public:
    ECertWriteError(TWriteStep step, const ETokenError& cause, std::vector<TUndoRefusal> undoRefusals = {})
        : ETokenError(cause), FStep(step), FUndoRefusals(std::move(undoRefusals))
    {
    }
    TWriteStep Step() const { return FStep; }
    const std::vector<TUndoRefusal>& UndoRefusals() const { return FUndoRefusals; }

private:
    TWriteStep FStep;
    std::vector<TUndoRefusal> FUndoRefusals;
};

// How the pair's identifier fared.
enum class TIdOutcome {
    Aligned,       // the pair and the certificate share the certificate's key identifier
    KeptReadOnly,  // the token does not allow changing it: the certificate took the pair's
    KeptTaken,     // another key pair already has that identifier: the same
};

// Stores the certificate record.cert (its bare DER element) beside the key pair whose
// public key value is record.pubkey, as the pair's only certificate, and moves the pair to
// the identifier record.kid (none: the pair keeps its own). Finishes what an interrupted
// write to the same pair left. Every certificate it removes is first given to keeper.
// Raises ECertWriteError when a step is refused.
// objects: what the run has read of the token through session, kept current by the write.
[[nodiscard]] TIdOutcome WriteCertificate(TPKCS11Session& session, TTokenObjects& objects, const TKeyRecord& record,
                                          TCertificateKeeper& keeper);

// Stores a certificate that a failed write could not put back, unless the token holds it
// already or holds another certificate of its key pair. Returns whether it stored it.
bool PutBackCertificate(TPKCS11Session& session, TTokenObjects& objects, const TKeptCertificate& certificate);

// What a certificate is stored with: the attributes a reader of the token looks for, taken
// from cert, under label and id.
TPKCS11AttributeTemplate CertificateTemplate(const std::string& label, const TBytes& id, const TBytes& cert);
