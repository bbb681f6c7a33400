#pragma once
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/Bytes.h"

// A throw-away SoftHSM2 token (PIN 1234) that this process uses: key pairs made with openssl,
// certificates self-signed or issued by a throw-away CA, read back with pkcs11-tool.
class TTestToken {
public:
    static constexpr const char* Pin = "1234";

    TTestToken();
    // Finalises SoftHSM2 if this process loaded it, so that the next token is read afresh.
    ~TTestToken();
    TTestToken(const TTestToken&) = delete;
    TTestToken& operator=(const TTestToken&) = delete;
    // The folder a run scans for certificate files.
    const std::string& Folder() const { return folder; }

    // Stores the public key of a pair again as a private object, seen only after login.
    void MakePublicKeyPrivate(const std::string& label, const std::string& idHex);
    // Drops the private key of a pair, so that a certificate cannot be stored beside it.
    void DropPrivateKey(const std::string& idHex);
    // A key pair holding an old self-signed certificate (30 days) under the same CKA_ID.
    // type: rsa2048, ec256, ec384 ...; idHex: the CKA_ID, which with shared may belong to
    // another pair already.
    void AddKeyWithOldCert(const std::string& type, const std::string& label, const std::string& idHex,
                           bool shared = false);
    // The key pair label stored once more, as a second pair under idHex.
    void AddKeyAgain(const std::string& label, const std::string& idHex);
    // A CA-issued certificate of the key written to path; PEM or DER. Returns its key identifier in hex.
    std::string Issue(const std::string& label, const std::string& path, int days, bool pem = false);
    // A CA-issued certificate of a key that is not on the token, written to path.
    void IssueForStranger(const std::string& path);
    // A self-signed certificate of the key written to path. Returns its key identifier in hex.
    std::string SelfSigned(const std::string& label, const std::string& path, int days);

    // Keeps a copy of the token as it is now, and puts it back, for tests that run many
    // times from one start.
    void Snapshot();
    void Restore();

    // "<class> <id-hex> <label>" per object, sorted.
    std::vector<std::string> Objects() const;
    // CKA_VALUE of the certificate object with CKA_ID idHex; empty when there is none.
    TBytes CertValue(const std::string& idHex) const;

private:
    // Runs a command of the test-token script on this token; args are shell words.
    void Tool(const std::string& command, const std::string& args) const;

    TTempDir temp;
    std::string dir;
    std::string folder;
};

// The subject key identifier of a certificate file (DER or PEM), as lower-case hex.
std::string KeyIdentifierOf(const std::string& certFile);
// A certificate file's DER bytes.
TBytes DerOf(const std::string& certFile);
