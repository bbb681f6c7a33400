// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TestToken.h"

// Two tokens in one SoftHSM2 configuration that hold the same key pair k1 (CKA_ID 01) under
// different PINs: the test token "tokencert" (PIN 1234) with an old certificate for it, and
// "Склад" (PIN 4321) with none. The folder holds one new certificate, which fits both.
class TTwoTokens : public TTestToken {
public:
    static constexpr const char* OtherLabel = "Склад";
    static constexpr const char* OtherPin = "4321";

    TTwoTokens()
    {
        AddKeyWithOldCert("rsa2048", "k1", "01");
        AddTokenWithK1(OtherLabel, OtherPin);
        newCert = Folder() + "/k1-new.cer";
        newKid = Issue("k1", newCert, 365);
    }

    // One more token holding the pair k1 (CKA_ID 01) and no certificate.
    void AddTokenWithK1(const std::string& label, const std::string& pin)
    {
        Shell("softhsm2-util --init-token --free --label " + Quoted(label) + " --pin " + pin +
              " --so-pin 5678 >/dev/null");
        Shell("softhsm2-util --import " + Quoted(FDir + "/keys/k1.pem") + " --token " + Quoted(label) +
              " --label k1 --id 01 --pin " + pin + " >/dev/null");
    }

    // Whether the token holds the folder's new certificate, as pkcs11-tool reads it.
    bool HoldsNewCertificate() const { return CertValue(newKid) == DerOf(newCert); }

    // The CKA_ID of each certificate on "Склад", as pkcs11-tool lists them.
    std::vector<std::string> OtherCertificateIds() const
    {
        std::istringstream lines(Capture("pkcs11-tool --module " + Quoted(TOKENCERT_SOFTHSM) + " --token-label " +
                                         Quoted(OtherLabel) + " --login --pin " + OtherPin +
                                         " --list-objects --type cert 2>/dev/null"));
        std::vector<std::string> ids;
        for (std::string line; std::getline(lines, line);)
            if (const std::size_t at = line.find("ID:"); at != std::string::npos)
                ids.push_back(line.substr(line.find_first_not_of(' ', at + 3)));
        return ids;
    }

    bool OtherHoldsNewCertificate() const { return OtherCertificateIds() == std::vector<std::string>{newKid}; }

    // "Токен «label» (серійний номер …)" of each token, as a run names it.
    static std::string NameOf(const std::string& label)
    {
        for (const TListedToken& listed : TokensListed())
            if (listed.label == label)
                return "Токен «" + label + "» (серійний номер " + listed.serial + ")";
        return "(no token " + label + ")";
    }

    std::string newCert;
    std::string newKid;
};
