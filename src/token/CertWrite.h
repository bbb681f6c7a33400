#pragma once
#include "common/KeyRecord.h"
#include "token/TokenError.h"

class TPKCS11Session;

// The steps of a certificate write, for the message that names the refused one.
enum class TWriteStep {
    FindKeys,
    CreateCertificate,
    ChangePrivateKeyId,
    RemoveOldCertificate,
    ChangePublicKeyId,
    Verify,
};

// A write that did not happen: what the write had changed is put back.
class ECertWriteError : public ETokenError {
public:
    ECertWriteError(TWriteStep step, const ETokenError& cause) : ETokenError(cause), FStep(step) {}
    TWriteStep Step() const { return FStep; }

private:
    TWriteStep FStep;
};

// How the pair's identifier fared.
enum class TIdOutcome {
    Aligned,       // the pair and the certificate share the certificate's key identifier
    KeptReadOnly,  // the token does not allow changing it: the certificate took the pair's
    KeptTaken,     // another key pair already has that identifier: the same
};

// Stores the certificate DER element at the start of record.cert beside the key pair whose
// public key value is record.pubkey, as the pair's only certificate, and moves the pair to
// the identifier record.kid (none: the pair keeps its own). Finishes what an interrupted
// write to the same pair left. Raises ECertWriteError when a step is refused.
[[nodiscard]] TIdOutcome WriteCertificate(TPKCS11Session& session, const TKeyRecord& record);
