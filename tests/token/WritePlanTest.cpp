// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <map>

#include "TestSupport.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"
#include "token/WritePlan.h"

namespace {
const std::string Prepared = std::string(TOKEN_SNAPSHOT_DIR) + "/";

TBytes Cert(const std::string& name)
{
    return ReadFile(Prepared + "certs/" + name);
}

TBytes KeyValue(const std::string& idHex)
{
    TBytes hex = ReadFile(Prepared + "witness/" + idHex + ".hex");
    return FromHex(std::string(hex.begin(), hex.end() - (hex.back() == '\n' ? 1 : 0)));
}

// The pair 01 (RSA) renewed by 01-new.der, whose key identifier is the renewal's. Read on
// first use: the files are made with the test token, after the tests are listed.
const TBytes& Renewal()
{
    static const TBytes cert = Cert("01-new.der");
    return cert;
}

const TBytes& Kid()
{
    static const TBytes kid = DerGetBytes(Renewal(), certpath::kSubjectKeyId);
    return kid;
}

// Plain values as the inventory reads them; handles 1.. keys, 11.. certificates.
struct TTokenFixture {
    TWriteFacts facts;
    std::map<CK_OBJECT_HANDLE, TBytes> moduli;

    TTokenFixture& Pair(CK_OBJECT_HANDLE publicKey, const TBytes& id, const std::string& key,
                        std::optional<TBytes> privateId = std::nullopt)
    {
        const bool rsa = key == "01" || key == "02";
        facts.publicKeys.push_back({publicKey, "", id, rsa ? CKK_RSA : CKK_EC, 0,
                                    {KeyValue(key), rsa ? TPublicKeyValue::Modulus : TPublicKeyValue::EcPoint}});
        return PrivateKey(publicKey + 1, privateId.value_or(id), rsa ? KeyValue(key) : TBytes{});
    }
    TTokenFixture& PrivateKey(CK_OBJECT_HANDLE handle, const TBytes& id, const TBytes& modulus)
    {
        facts.privateKeys.push_back({handle, id, std::nullopt});
        moduli[handle] = modulus;
        return *this;
    }
    TTokenFixture& Certificate(CK_OBJECT_HANDLE handle, const TBytes& id, const std::string& file)
    {
        facts.certificates.push_back({handle, id, Cert(file), {}});
        return *this;
    }
    TWriteFacts Facts()
    {
        facts.modulus = [this](const TPrivateKeyObject& key) { return moduli.at(key.handle); };
        return facts;
    }
};

std::string Name(const TBytes& id)
{
    return SameBytes(id, Kid()) ? "kid" : HexDigits(id);
}

// The plan as lines: "move H FROM>TO", "create ID", "reuse H", "remove H...", "verify ID".
std::vector<std::string> Lines(const TWritePlan& plan)
{
    std::vector<std::string> lines;
    for (const TPlannedStep& step : plan.steps) {
        switch (step.kind) {
        case TPlannedStep::ChangeId:
            lines.push_back("move " + std::to_string(step.handle) + " " + Name(step.from) + ">" + Name(step.id));
            break;
        case TPlannedStep::CreateCertificate:
            lines.push_back("create " + Name(step.id));
            break;
        case TPlannedStep::ReuseCertificate:
            lines.push_back("reuse " + std::to_string(step.handle));
            break;
        case TPlannedStep::RemoveCertificates: {
            std::string line = "remove";
            for (const TCertificateObject& certificate : plan.oldCertificates)
                line += " " + std::to_string(certificate.handle);
            lines.push_back(line);
            break;
        }
        case TPlannedStep::Verify:
            lines.push_back("verify " + Name(step.id));
            break;
        }
    }
    return lines;
}

TKeyRecord Record(const TBytes& kid, const TBytes& cert = Renewal())
{
    TKeyRecord record;
    record.pubkey = KeyValue("01");
    record.kid = kid;
    record.cert = cert;
    return record;
}
}

TEST(WritePlan, StepsFollowWhatTheTokenHolds)
{
    const TBytes id01 = FromHex("01"), id07 = FromHex("07");
    const TWriteLimits kept{.keepOwnId = true}, removingFirst{.removeFirst = true},
        keptRemovingFirst{.keepOwnId = true, .removeFirst = true};
    const struct {
        const char* name;
        std::function<void(TTokenFixture&)> token;
        TKeyRecord record;
        TWriteLimits limits;
        TIdOutcome outcome;
        std::vector<std::string> steps;
    } cases[] = {
        {"renewal under a new identifier: the private key moves before the old certificate goes, the public key last",
         [&](TTokenFixture& t) { t.Pair(1, id01, "01").Certificate(11, id01, "01-old.der"); }, Record(Kid()), {},
         TIdOutcome::Aligned, {"create kid", "move 2 01>kid", "remove 11", "move 1 01>kid", "verify kid"}},
        {"same identifier: nothing moves",
         [&](TTokenFixture& t) { t.Pair(1, id01, "01").Certificate(11, id01, "01-old.der"); }, Record(id01), {},
         TIdOutcome::Aligned, {"create 01", "remove 11", "verify 01"}},
        {"no old certificate, no key identifier in the certificate",
         [&](TTokenFixture& t) { t.Pair(1, id01, "01"); }, Record({}, Cert("01-noski.der")), {}, TIdOutcome::Aligned,
         {"create 01", "verify 01"}},
        {"identifier taken by another pair's public key",
         [&](TTokenFixture& t) { t.Pair(1, id01, "01").Certificate(11, id01, "01-old.der").Pair(3, Kid(), "03"); },
         Record(Kid()), {}, TIdOutcome::KeptTaken, {"create 01", "remove 11", "verify 01"}},
        {"identifier taken by another pair's certificate",
         [&](TTokenFixture& t) {
             t.Pair(1, id01, "01").Certificate(11, id01, "01-old.der").Certificate(13, Kid(), "03-old.der");
         },
         Record(Kid()), {}, TIdOutcome::KeptTaken, {"create 01", "remove 11", "verify 01"}},
        {"identifier taken by a private key of another modulus",
         [&](TTokenFixture& t) { t.Pair(1, id01, "01").PrivateKey(4, Kid(), KeyValue("02")); }, Record(Kid()), {},
         TIdOutcome::KeptTaken, {"create 01", "verify 01"}},
        {"a private key that does not show its modulus, alone under the identifier, belongs to another pair",
         [&](TTokenFixture& t) { t.Pair(1, id01, "01").PrivateKey(4, Kid(), {}); }, Record(Kid()), {},
         TIdOutcome::KeptTaken, {"create 01", "verify 01"}},
        {"an interrupted write left the renewal under the new identifier and moved the private key",
         [&](TTokenFixture& t) {
             t.Pair(1, id01, "01", Kid()).Certificate(11, id01, "01-old.der").Certificate(12, Kid(), "01-new.der");
         },
         Record(Kid()), {}, TIdOutcome::Aligned, {"reuse 12", "remove 11", "move 1 01>kid", "verify kid"}},
        {"the same, on a token that does not show the private key's modulus",
         [&](TTokenFixture& t) {
             t.Pair(1, id01, "01", Kid()).Certificate(11, id01, "01-old.der").Certificate(12, Kid(), "01-new.der");
             t.moduli[2] = {};
         },
         Record(Kid()), {}, TIdOutcome::Aligned, {"reuse 12", "remove 11", "move 1 01>kid", "verify kid"}},
        {"planned again under the pair's own identifier: the moved private key comes back, the left-over goes",
         [&](TTokenFixture& t) {
             t.Pair(1, id01, "01", Kid()).Certificate(11, id01, "01-old.der").Certificate(12, Kid(), "01-new.der");
         },
         Record(Kid()), kept, TIdOutcome::KeptReadOnly, {"move 2 kid>01", "create 01", "remove 11 12", "verify 01"}},
        {"planned again under the pair's own identifier after its create was refused: the private key comes back, "
         "then the old certificates and the left-over go before the create",
         [&](TTokenFixture& t) {
             t.Pair(1, id01, "01", Kid()).Certificate(11, id01, "01-old.der").Certificate(12, Kid(), "01-new.der");
         },
         Record(Kid()), keptRemovingFirst, TIdOutcome::KeptReadOnly,
         {"move 2 kid>01", "remove 11 12", "create 01", "verify 01"}},
        {"a full certificate directory: the old certificate goes first, the keys move after the create",
         [&](TTokenFixture& t) { t.Pair(1, id01, "01").Certificate(11, id01, "01-old.der"); }, Record(Kid()),
         removingFirst, TIdOutcome::Aligned, {"remove 11", "create kid", "move 2 01>kid", "move 1 01>kid", "verify kid"}},
        {"a full certificate directory after an interrupted write: the renewal it left is taken, nothing is created",
         [&](TTokenFixture& t) {
             t.Pair(1, id01, "01").Certificate(11, id01, "01-old.der").Certificate(12, Kid(), "01-new.der");
         },
         Record(Kid()), removingFirst, TIdOutcome::Aligned,
         {"reuse 12", "move 2 01>kid", "remove 11", "move 1 01>kid", "verify kid"}},
        {"both keys' identifiers read-only: nothing moves, the renewal an interrupted write left goes with the old one",
         [&](TTokenFixture& t) {
             t.Pair(1, id01, "01").Certificate(11, id01, "01-old.der").Certificate(12, Kid(), "01-new.der");
         },
         Record(Kid()), kept, TIdOutcome::KeptReadOnly, {"create 01", "remove 11 12", "verify 01"}},
        {"both keys' identifiers read-only in a full certificate directory",
         [&](TTokenFixture& t) { t.Pair(1, id01, "01").Certificate(11, id01, "01-old.der"); }, Record(Kid()),
         keptRemovingFirst, TIdOutcome::KeptReadOnly, {"remove 11", "create 01", "verify 01"}},
        {"one key stored as two pairs: the pair that does not hold the certificate yet",
         [&](TTokenFixture& t) { t.Pair(1, id01, "01").Certificate(11, id01, "01-noski.der").Pair(5, id07, "01"); },
         Record({}, Cert("01-noski.der")), {}, TIdOutcome::Aligned, {"create 07", "verify 07"}},
        {"the pair's certificates are replaced, another key's under its identifier stays",
         [&](TTokenFixture& t) {
             t.Pair(1, id01, "01").Certificate(11, id01, "01-old.der").Certificate(12, id01, "04-old.der");
             t.Certificate(13, id01, "01-noski.der");
         },
         Record(id01), {}, TIdOutcome::Aligned, {"create 01", "remove 11 13", "verify 01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTokenFixture token;
        c.token(token);

        const TWritePlan plan = PlanWrite(token.Facts(), c.record, c.record.cert, c.limits);

        EXPECT_EQ(plan.outcome, c.outcome);
        EXPECT_EQ(Lines(plan), c.steps);
    }
}

TEST(WritePlan, PairThatCannotBeFoundOrToldApartIsNotWritten)
{
    const TBytes id01 = FromHex("01");
    TTokenFixture stranger;
    stranger.Pair(1, id01, "03");
    TTokenFixture hidden;  // not logged in: no private key shown
    hidden.facts.publicKeys.push_back({1, "", id01, CKK_RSA, 0, {KeyValue("01"), TPublicKeyValue::Modulus}});
    TTokenFixture twins;  // two private keys under the pair's identifier, neither showing its modulus
    twins.Pair(1, id01, "01").PrivateKey(4, id01, {}).PrivateKey(6, id01, {});
    twins.moduli[2] = {};
    for (TTokenFixture* token : {&stranger, &hidden, &twins}) {
        try {
            (void)PlanWrite(token->Facts(), Record(Kid()), Renewal());
            ADD_FAILURE() << "planned";
        } catch (const ECertWriteError& error) {
            EXPECT_EQ(error.Step(), TWriteStep::FindKeys);
            EXPECT_EQ(error.Rv(), CKR_GENERAL_ERROR);
        }
    }
}
