// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "TestSupport.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"
#include "token/WritePlan.h"

// A token as a write reads it, in plain values made from the committed fixtures (see
// make-fixtures.sh): the pair "pair" (RSA) that a write renews, "other" (EC) and "stranger"
// (RSA) beside it. Handles 1.. keys, 11.. certificates.

inline TBytes Fixture(const std::string& name)
{
    return ReadFile(std::filesystem::path(TC_WRITE_PLAN_FIXTURES) / name);
}

// The pair's renewal, and its key identifier, which differs from the pair's own.
inline const TBytes& Renewal()
{
    static const TBytes cert = Fixture("pair-new.der");
    return cert;
}

inline const TBytes& Kid()
{
    static const TBytes kid = DerGetBytes(Renewal(), certpath::kSubjectKeyId);
    return kid;
}

// The key value the token shows for the public key of name.
inline TPublicKeyValue KeyValue(const std::string& name)
{
    if (name == "other")
        return {Fixture("other.point"), TPublicKeyValue::EcPoint};
    return {Fixture(name + ".modulus"), TPublicKeyValue::Modulus};
}

struct TTokenFixture {
    TWriteFacts facts;
    std::map<CK_OBJECT_HANDLE, TBytes> moduli;  // what the token shows when a private key's modulus is read

    // The key pair of the key name: the public key under id, the private key (publicKey + 1)
    // under privateId.
    TTokenFixture& Pair(CK_OBJECT_HANDLE publicKey, const TBytes& id, const std::string& key, const TBytes& privateId)
    {
        const TPublicKeyValue value = KeyValue(key);
        PublicKey(publicKey, id, key);
        return PrivateKey(publicKey + 1, privateId, value.source == TPublicKeyValue::Modulus ? value.value : TBytes{});
    }
    TTokenFixture& Pair(CK_OBJECT_HANDLE publicKey, const TBytes& id, const std::string& key)
    {
        return Pair(publicKey, id, key, id);
    }
    TTokenFixture& PublicKey(CK_OBJECT_HANDLE handle, const TBytes& id, const std::string& key)
    {
        const TPublicKeyValue value = KeyValue(key);
        facts.publicKeys.push_back(
            {handle, "", id, value.source == TPublicKeyValue::Modulus ? CKK_RSA : CKK_EC, 0, value});
        return *this;
    }
    TTokenFixture& PrivateKey(CK_OBJECT_HANDLE handle, const TBytes& id, const TBytes& modulus)
    {
        facts.privateKeys.push_back({handle, id, std::nullopt});
        moduli[handle] = modulus;
        return *this;
    }
    TTokenFixture& Certificate(CK_OBJECT_HANDLE handle, const TBytes& id, const std::string& file)
    {
        facts.certificates.push_back({handle, id, Fixture(file), {}});
        return *this;
    }

    // The facts with the modulus of each private key in handles read.
    TWriteFacts Read(const std::vector<CK_OBJECT_HANDLE>& handles) const
    {
        TWriteFacts read = facts;
        for (TPrivateKeyObject& key : read.privateKeys)
            if (std::find(handles.begin(), handles.end(), key.handle) != handles.end())
                key.modulus = moduli.at(key.handle);
        return read;
    }
    // The facts as a write reads them: with the moduli ModuliToRead names, and only those.
    TWriteFacts AsWriteReads(const TKeyRecord& record) const { return Read(ModuliToRead(facts, record, record.cert)); }
    // The facts with every private key's modulus read.
    TWriteFacts AllRead() const
    {
        std::vector<CK_OBJECT_HANDLE> handles;
        for (const TPrivateKeyObject& key : facts.privateKeys)
            handles.push_back(key.handle);
        return Read(handles);
    }
};

// A renewal of the pair: its key value, the key identifier kid, the certificate cert.
inline TKeyRecord Record(const TBytes& kid, const TBytes& cert = Renewal())
{
    TKeyRecord record;
    record.pubkey = KeyValue("pair").value;
    record.kid = kid;
    record.cert = cert;
    return record;
}

inline std::string Name(const TBytes& id)
{
    return SameBytes(id, Kid()) ? "kid" : HexDigits(id);
}

// Steps as lines: "move H FROM>TO", "create ID", "reuse H", "remove H..." (the handles of
// old), "verify ID".
inline std::vector<std::string> Lines(const std::vector<TPlannedStep>& steps,
                                      const std::vector<TCertificateObject>& old)
{
    std::vector<std::string> lines;
    for (const TPlannedStep& step : steps) {
        switch (step.kind) {
        case TPlannedStep::ChangeId:
            lines.push_back("move " + std::to_string(step.handle) + " " + Name(step.from) + ">" + Name(step.id));
            break;
        case TPlannedStep::CreateCertificate: lines.push_back("create " + Name(step.id)); break;
        case TPlannedStep::ReuseCertificate: lines.push_back("reuse " + std::to_string(step.handle)); break;
        case TPlannedStep::RemoveCertificates: {
            std::string line = "remove";
            for (const TCertificateObject& certificate : old)
                line += " " + std::to_string(certificate.handle);
            lines.push_back(line);
            break;
        }
        case TPlannedStep::Verify: lines.push_back("verify " + Name(step.id)); break;
        }
    }
    return lines;
}

inline std::vector<std::string> Lines(const TWritePlan& plan)
{
    return Lines(plan.steps, plan.oldCertificates);
}
