#pragma once
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/Bytes.h"
#include "token/Pkcs11Library.h"
#include "token/Pkcs11Session.h"
#include "token/Pkcs11Token.h"

// Modules the tests load.
extern const std::string SoftHsmModule, FaultModule, FaultModuleNoList, FaultModuleNoSlotInfo;

// A copy of the prepared test token in a folder of its own, with SoftHSM2 pointed at it.
// PIN 1234; key pairs with CKA_ID 01 to 06 (see make-token-snapshot). When it goes, the
// module is finalised, so that the next test's token is read afresh, and the copy removed.
class TTestToken {
public:
    static constexpr const char* Pin = "1234";

    // faults: the fault module's directives for this test (P11FAULT).
    explicit TTestToken(const std::string& faults = "");
    ~TTestToken();
    TTestToken(const TTestToken&) = delete;
    TTestToken& operator=(const TTestToken&) = delete;

    // "<class> <id-hex> <label>" per object, sorted, as pkcs11-tool reads them.
    std::vector<std::string> Objects() const;
    // CKA_VALUE of the certificate with CKA_ID idHex, as pkcs11-tool reads it; empty when there is none.
    TBytes CertValue(const std::string& idHex) const;
    // A certificate file prepared beside the token, e.g. "01-new.der".
    TBytes CertFile(const std::string& name) const;
    // The value the token must show for the public key idHex, made by openssl.
    TBytes Witness(const std::string& idHex) const;
    // Runs a command of the test-token script on this copy; args are shell words.
    std::string Tool(const std::string& command, const std::string& args = "") const;

private:
    TTempDir temp;
    std::string dir;
};

// The library, the prepared token and a read-write session on it.
struct TOpenToken {
    std::unique_ptr<TPKCS11Library> lib;
    std::unique_ptr<TPKCS11Token> token;
    std::unique_ptr<TPKCS11Session> session;
};
TOpenToken OpenTestToken(const std::string& module = SoftHsmModule);
// Logs session in with the test token's PIN; false when the module refuses.
bool LogInAsUser(TPKCS11Session& session);
