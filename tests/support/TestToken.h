// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/Bytes.h"

// A SoftHSM2 token (PIN 1234) in a throw-away folder of its own, that SOFTHSM2_CONF points to
// while it lives. When it goes, the module is finalised, so that the next test's token is read
// afresh.
class TTokenFolder {
public:
    static constexpr const char* Pin = "1234";
    // How the console asks for the PIN of the test token, labelled "tokencert".
    static constexpr const char* PinPrompt = "Введіть ПІН-код токена «tokencert»: ";

    TTokenFolder(const TTokenFolder&) = delete;
    TTokenFolder& operator=(const TTokenFolder&) = delete;

    // "<class> <id-hex> <label>" per object, sorted, as pkcs11-tool reads them.
    std::vector<std::string> Objects() const;
    // CKA_VALUE of the certificate with CKA_ID idHex, as pkcs11-tool reads it; none when the
    // token holds no such certificate.
    std::optional<TBytes> CertValue(const std::string& idHex) const;
    // Runs a command of the test-token script on this token; args are shell words.
    std::string Tool(const std::string& command, const std::string& args = "") const;

protected:
    // subfolder: where the token lies inside the throw-away folder, "" for the folder itself.
    explicit TTokenFolder(const std::string& subfolder);
    ~TTokenFolder();
    void PointSoftHsmHere() const;

    TTempDir FTemp;
    std::string FDir;
};

// A token made empty for this test: key pairs made with openssl, certificates self-signed or
// issued by a throw-away CA. XDG_STATE_HOME points into the test's folder while it lives.
class TTestToken : public TTokenFolder {
public:
    TTestToken();
    // The folder a run scans for certificate files.
    const std::string& Folder() const { return FFolder; }
    // Where runs keep the copies of the certificates they remove.
    std::string CopiesFolder() const;

    // Stores the public key of a pair again as a private object, seen only after login.
    void MakePublicKeyPrivate(const std::string& label, const std::string& idHex);
    // Drops the private key of a pair, so that a certificate cannot be stored beside it.
    void DropPrivateKey(const std::string& idHex);
    // Drops the object of type (cert, pubkey, privkey) under idHex.
    void DropObject(const std::string& type, const std::string& idHex);
    // How long the old certificates run: beyond the days a run warns of a certificate's end.
    static constexpr int OldCertDays = 60;
    // A key pair holding an old self-signed certificate (OldCertDays) under the same CKA_ID.
    // type: rsa2048, ec256, ec384 ...; idHex: the CKA_ID, which with shared may belong to
    // another pair already.
    void AddKeyWithOldCert(const std::string& type, const std::string& label, const std::string& idHex,
                           bool shared = false);
    // The key pair label stored once more, as a second pair under idHex.
    void AddKeyAgain(const std::string& label, const std::string& idHex);
    // A CA-issued certificate of the key written to path; PEM or DER. Returns its key identifier in hex.
    std::string Issue(const std::string& label, const std::string& path, int days, bool pem = false);
    // The same, valid from notBefore to notAfter (YYYYMMDDHHMMSSZ, in the past if need be).
    std::string IssueBetween(const std::string& label, const std::string& path, const std::string& notBefore,
                             const std::string& notAfter);
    // A CA-issued certificate of a key that is not on the token, written to path.
    void IssueForStranger(const std::string& path);
    // A self-signed certificate of the key written to path. Returns its key identifier in hex.
    std::string SelfSigned(const std::string& label, const std::string& path, int days);

    // Keeps a copy of the token as it is now, and puts it back, for tests that run many
    // times from one start.
    void Snapshot();
    void Restore();

private:
    // validity: days from now, or NOTBEFORE:NOTAFTER (see issue-cert).
    std::string IssueFor(const std::string& label, const std::string& path, const std::string& validity, bool pem);

    std::string FFolder;
};

// A copy of the token prepared once per test run (making keys is slow): key pairs with CKA_ID
// 01 to 06 and certificate files beside them (see make-token-snapshot).
class TSnapshotToken : public TTokenFolder {
public:
    // faults: the fault module's directives for this test (P11FAULT).
    explicit TSnapshotToken(const std::string& faults = "");
    // A certificate file prepared beside the token, e.g. "01-new.der".
    TBytes CertFile(const std::string& name) const;
    // The value the token must show for the public key idHex, made by openssl.
    TBytes Witness(const std::string& idHex) const;
};

// The console's first line of a run on the one test token: its label and serial number.
std::string ConsoleTokenLine();

// The subject key identifier of a certificate file (DER or PEM), as lower-case hex; empty when
// the certificate has none.
std::string KeyIdentifierOf(const std::string& certFile);
// A certificate file's DER bytes.
TBytes DerOf(const std::string& certFile);
