// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <functional>

#include "WritePlanFixture.h"
#include "token/WriteDecisions.h"

namespace {
// 01 plays the pair's current identifier and 07 an unrelated one; both differ from the renewal's
// Kid().
const TBytes id01 = FromHex("01"), id07 = FromHex("07");

using TSetUp = std::function<void(TTokenFixture&)>;

// Runs a case's setup on a fresh fixture, so each table row starts from an empty token.
TTokenFixture Token(const TSetUp& setUp)
{
    TTokenFixture token;
    setUp(token);
    return token;
}

// A renewal of the EC pair "other".
TKeyRecord OtherRecord(const TBytes& kid)
{
    // Holds the public value of "other" with its old certificate, for the cases where the pair has
    // no modulus to compare.
    TKeyRecord record;
    record.pubkey = KeyValue("other").value;
    record.kid = kid;
    record.cert = Fixture("other-old.der");
    return record;
}

// The handle a decision returns, or 0 where it raises ECertWriteError (FindKeys).
CK_OBJECT_HANDLE HandleOrRefusal(const std::function<CK_OBJECT_HANDLE()>& decide)
{
    // Only ECertWriteError is caught, and only at FindKeys does it pass; any other exception ends
    // the test. No table hands out handle 0, so 0 stands unambiguously for a refusal.
    try {
        return decide();
    } catch (const ECertWriteError& error) {
        EXPECT_EQ(error.Step(), TWriteStep::FindKeys);
        return 0;
    }
}
}  // namespace

// Among public keys with the record's value, the first wins unless it already holds the renewal
// certificate pair-new.der under its own identifier. In the second case handle 1 holds it under
// 01, so handle 3 is picked; an old certificate, or the renewal under another identifier, does not
// count as held; when both hold it, the first is taken.
TEST(WriteDecisions, PairPublicKeyIsTheOneWithTheKeyValueThatDoesNotHoldTheCertificateYet)
{
    const struct {
        const char* name;
        TSetUp token;
        CK_OBJECT_HANDLE expected;
    } cases[] = {
        {"the key with the record's value", [](TTokenFixture& t) { t.Pair(1, id01, "other").Pair(3, id07, "pair"); },
         3},
        {"one key as two pairs: the one without the certificate",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").Certificate(11, id01, "pair-new.der").Pair(3, id07, "pair"); },
         3},
        {"one key as two pairs, another certificate on the first: the first",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der").Pair(3, id07, "pair"); },
         1},
        {"both hold it: the first",
         [](TTokenFixture& t) {
             t.Pair(1, id01, "pair").Certificate(11, id01, "pair-new.der");
             t.Pair(3, id07, "pair").Certificate(12, id07, "pair-new.der");
         },
         1},
        {"the certificate under another identifier is not held",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").Certificate(11, id07, "pair-new.der").Pair(3, id07, "pair"); },
         1},
        {"no key with the value", [](TTokenFixture& t) { t.Pair(1, id01, "other"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TWriteFacts facts = Token(c.token).AllRead();
        // A token with no public key of the record's value makes PairPublicKey refuse, which the
        // table writes as 0.
        EXPECT_EQ(HandleOrRefusal([&] { return PairPublicKey(facts, Record(Kid()), Renewal()).handle; }), c.expected);
    }
}

// The renewal identifier is the target unless something there belongs to another key: a public
// key, a certificate or a private key of another modulus keeps the pair at 01. Its own certificate
// or private key, left by an interrupted write, does not. A private key showing no modulus counts
// as another's unless the pair's certificate lies beside it.
TEST(WriteDecisions, TargetIsTheRenewalIdentifierUnlessAnotherPairHasIt)
{
    const struct {
        const char* name;
        TSetUp token;
        TKeyRecord record;
        std::string target;
        TIdOutcome outcome;
    } cases[] = {
        {"no key identifier in the certificate", [](TTokenFixture& t) { t.Pair(1, id01, "pair"); }, Record({}), "01",
         TIdOutcome::Aligned},
        {"the pair is under it already", [](TTokenFixture& t) { t.Pair(1, Kid(), "pair"); }, Record(Kid()), "kid",
         TIdOutcome::Aligned},
        {"free", [](TTokenFixture& t) { t.Pair(1, id01, "pair"); }, Record(Kid()), "kid", TIdOutcome::Aligned},
        {"another pair's public key", [](TTokenFixture& t) { t.Pair(1, id01, "pair").PublicKey(3, Kid(), "other"); },
         Record(Kid()), "01", TIdOutcome::KeptTaken},
        {"the same key stored as a second pair",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").Pair(3, Kid(), "pair"); }, Record(Kid()), "01",
         TIdOutcome::KeptTaken},
        {"another key's certificate",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").Certificate(13, Kid(), "other-old.der"); }, Record(Kid()), "01",
         TIdOutcome::KeptTaken},
        {"the pair's own certificate, left by an interrupted write",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").Certificate(12, Kid(), "pair-new.der"); }, Record(Kid()), "kid",
         TIdOutcome::Aligned},
        {"a private key of another modulus",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").PrivateKey(4, Kid(), KeyValue("stranger").value); },
         Record(Kid()), "01", TIdOutcome::KeptTaken},
        {"the pair's private key, moved by an interrupted write",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair", Kid()); }, Record(Kid()), "kid", TIdOutcome::Aligned},
        {"a private key showing no modulus, alone",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").PrivateKey(4, Kid(), {}); }, Record(Kid()), "01",
         TIdOutcome::KeptTaken},
        {"a private key showing no modulus beside the pair's certificate",
         [](TTokenFixture& t) {
             t.Pair(1, id01, "pair").PrivateKey(4, Kid(), {}).Certificate(12, Kid(), "pair-new.der");
         },
         Record(Kid()), "kid", TIdOutcome::Aligned},
        {"a private key of another modulus beside the pair's certificate",
         [](TTokenFixture& t) {
             t.Pair(1, id01, "pair").PrivateKey(4, Kid(), KeyValue("stranger").value);
             t.Certificate(12, Kid(), "pair-new.der");
         },
         Record(Kid()), "01", TIdOutcome::KeptTaken},
        {"an EC pair: a private key there is its own only beside its certificate",
         [](TTokenFixture& t) {
             t.Pair(1, id01, "other").PrivateKey(4, Kid(), KeyValue("stranger").value);
             t.Certificate(12, Kid(), "other-old.der");
         },
         OtherRecord(Kid()), "kid", TIdOutcome::Aligned},
        {"an EC pair: a private key there alone is another's",
         [](TTokenFixture& t) { t.Pair(1, id01, "other").PrivateKey(4, Kid(), {}); }, OtherRecord(Kid()), "01",
         TIdOutcome::KeptTaken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TWriteFacts facts = Token(c.token).AllRead();

        // The front public key is passed as the pair; every row sets up Pair(1, ...) before
        // anything else.
        const TTargetId target = ChooseTargetId(facts, c.record, facts.publicKeys.front());

        // For "another pair's public key", public key 3 under Kid() is not the pair's, so the
        // target stays "01" and the outcome is KeptTaken.
        EXPECT_EQ(Name(target.id), c.target);
        EXPECT_EQ(target.outcome, c.outcome);
    }
}

// Pair(1, ...) yields private key 2, as the expected handles and moduli[2] show. With several
// candidates the modulus decides: two matching, or none shown, means refusal, as does an EC pair
// with another private key beside it. Without one under the pair's identifier, the one under the
// target is taken; one under 07 is not looked for.
TEST(WriteDecisions, PairPrivateKeyIsToldApartByItsModulusOrRefused)
{
    const TBytes stranger = KeyValue("stranger").value, pair = KeyValue("pair").value;
    const struct {
        const char* name;
        TSetUp token;
        CK_OBJECT_HANDLE expected;
    } cases[] = {
        {"the only one under the pair's identifier", [](TTokenFixture& t) { t.Pair(1, id01, "pair"); }, 2},
        {"several: the one with the pair's modulus",
         [&](TTokenFixture& t) { t.PrivateKey(4, id01, stranger).Pair(1, id01, "pair"); }, 2},
        {"several, one showing no modulus: the one with the pair's",
         [](TTokenFixture& t) { t.PrivateKey(4, id01, {}).Pair(1, id01, "pair"); }, 2},
        {"several showing none",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").PrivateKey(4, id01, {}).moduli[2] = {}; }, 0},
        {"two with the pair's modulus", [&](TTokenFixture& t) { t.Pair(1, id01, "pair").PrivateKey(4, id01, pair); },
         0},
        {"alone beside another pair's public key: its modulus tells",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").PublicKey(3, id01, "stranger"); }, 2},
        {"alone beside another pair's public key, showing no modulus",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").PublicKey(3, id01, "stranger").moduli[2] = {}; }, 0},
        {"none under the pair's identifier: the one an interrupted write moved to the target",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair", Kid()); }, 2},
        {"under both: the pair's identifier first",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair").PrivateKey(4, Kid(), pair); }, 2},
        {"none under another identifier", [](TTokenFixture& t) { t.Pair(1, id01, "pair", id07); }, 0},
        {"an EC pair's private key beside another",
         [](TTokenFixture& t) { t.Pair(1, id01, "other").PrivateKey(4, id01, {}); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TWriteFacts facts = Token(c.token).AllRead();
        const TPublicKeyObject& publicKey = facts.publicKeys.front();
        // publicKey refers into facts, which outlives the lambda that uses it.
        EXPECT_EQ(HandleOrRefusal([&] { return PairPrivateKey(facts, publicKey, Kid()).handle; }), c.expected);
    }
}

// The setup only adds certificates; the pair at 01 is added afterwards, so the front public key is
// always that pair.
TEST(WriteDecisions, CertificatesOfThePairAreReusedOrOldOthersAreLeftAlone)
{
    const struct {
        const char* name;
        TSetUp token;
        TBytes renewalId, target;
        std::optional<CK_OBJECT_HANDLE> reused;
        std::vector<CK_OBJECT_HANDLE> old;
    } cases[] = {
        {"the pair's under its identifier are old, another key's stays",
         [](TTokenFixture& t) {
             t.Certificate(11, id01, "pair-old.der").Certificate(12, id01, "stranger-old.der");
             t.Certificate(13, id01, "pair-noski.der");
         },
         id01,
         id01,
         std::nullopt,
         {11, 13}},
        {"the renewal an interrupted write left under the target is taken",
         [](TTokenFixture& t) { t.Certificate(11, id01, "pair-old.der").Certificate(12, Kid(), "pair-new.der"); },
         Kid(),
         Kid(),
         12,
         {11}},
        {"the same renewal when the pair keeps its identifier goes with the old",
         [](TTokenFixture& t) { t.Certificate(11, id01, "pair-old.der").Certificate(12, Kid(), "pair-new.der"); },
         Kid(),
         id01,
         std::nullopt,
         {11, 12}},
        {"of two equal renewals the first is taken",
         [](TTokenFixture& t) { t.Certificate(12, Kid(), "pair-new.der").Certificate(13, Kid(), "pair-new.der"); },
         Kid(),
         Kid(),
         12,
         {13}},
        {"the renewal under the pair's identifier, when the pair moves, is old",
         [](TTokenFixture& t) { t.Certificate(11, id01, "pair-new.der"); },
         Kid(),
         Kid(),
         std::nullopt,
         {11}},
        {"the pair's certificate under an identifier the write does not look at",
         [](TTokenFixture& t) { t.Certificate(11, id07, "pair-old.der"); },
         Kid(),
         Kid(),
         std::nullopt,
         {}},
        {"another key's certificate under the renewal identifier",
         [](TTokenFixture& t) { t.Certificate(13, Kid(), "other-old.der"); },
         Kid(),
         Kid(),
         std::nullopt,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTokenFixture token = Token(c.token);
        token.Pair(1, id01, "pair");

        // A renewal under the target is reused only when the target is where the pair ends up: in
        // the third case the pair stays at 01, so certificate 12 under Kid() is not reused and
        // joins 11 as old. Another key's certificate, or any under 07, is neither reused nor old.
        const TCertificateChoice choice = ChooseCertificates(token.facts.certificates, token.facts.publicKeys.front(),
                                                             c.renewalId, c.target, Renewal());

        EXPECT_EQ(choice.reused, c.reused);
        std::vector<CK_OBJECT_HANDLE> old;
        // Old certificates are compared by handle, in the order ChooseCertificates lists them.
        for (const TCertificateObject& certificate : choice.old)
            old.push_back(certificate.handle);
        EXPECT_EQ(old, c.old);
    }
}

// In every moving case the public key, handle 1, moves last, just before verify, so until then the
// pair's public key stays findable under 01. removeFirst puts "remove 11" ahead of the create, but
// a reused renewal replaces the create and the removal stays after the private key's move; a
// private key already under the target is not moved.
TEST(WriteDecisions, StepsKeepThePairWholeUntilTheLastMove)
{
    const TWriteLimits none, removingFirst{.removeFirst = true};
    const struct {
        const char* name;
        TBytes privateId, target;
        std::optional<CK_OBJECT_HANDLE> reused;
        bool old;
        TWriteLimits limits;
        std::vector<std::string> steps;
    } cases[] = {
        {"staying", id01, id01, std::nullopt, true, none, {"create 01", "remove 11", "verify 01"}},
        {"staying, nothing old", id01, id01, std::nullopt, false, none, {"create 01", "verify 01"}},
        {"staying, a moved private key comes back first",
         Kid(),
         id01,
         std::nullopt,
         true,
         none,
         {"move 2 kid>01", "create 01", "remove 11", "verify 01"}},
        {"staying, removing first",
         id01,
         id01,
         std::nullopt,
         true,
         removingFirst,
         {"remove 11", "create 01", "verify 01"}},
        {"moving",
         id01,
         Kid(),
         std::nullopt,
         true,
         none,
         {"create kid", "move 2 01>kid", "remove 11", "move 1 01>kid", "verify kid"}},
        {"moving, removing first",
         id01,
         Kid(),
         std::nullopt,
         true,
         removingFirst,
         {"remove 11", "create kid", "move 2 01>kid", "move 1 01>kid", "verify kid"}},
        {"moving, nothing old to remove first",
         id01,
         Kid(),
         std::nullopt,
         false,
         removingFirst,
         {"create kid", "move 2 01>kid", "move 1 01>kid", "verify kid"}},
        {"moving onto a renewal left there: nothing needs removing before it",
         id01,
         Kid(),
         12,
         true,
         removingFirst,
         {"reuse 12", "move 2 01>kid", "remove 11", "move 1 01>kid", "verify kid"}},
        {"moving, the private key there already",
         Kid(),
         Kid(),
         12,
         true,
         none,
         {"reuse 12", "remove 11", "move 1 01>kid", "verify kid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Objects are built by hand here: public key 1 under 01 and private key 2 under the case's
        // identifier.
        const TPublicKeyObject publicKey{1, "", id01, CKK_RSA, 0, KeyValue("pair")};
        const TPrivateKeyObject privateKey{2, c.privateId, std::nullopt};
        TCertificateChoice certificates{c.reused, {}};
        // The only old certificate a case can have is 11 under 01, which is why "remove 11"
        // appears in the expected steps.
        if (c.old)
            certificates.old.push_back({11, id01, Fixture("pair-old.der"), {}});

        const std::vector<TPlannedStep> steps = OrderSteps(publicKey, privateKey, c.target, certificates, c.limits);

        // Lines renders each step as text, using the old list to name what a removal removes.
        EXPECT_EQ(Lines(steps, certificates.old), c.steps);
    }
}

// Moduli are read only where a private key's owner is in doubt: two under the pair's identifier
// give {2, 4}, one beside another pair's public key gives {2}, and one under Kid() gives {4}. None
// are read when the certificate has no key identifier, when another key's public key or
// certificate already keeps the target at 01, or for an EC pair.
TEST(WriteDecisions, ModuliAreReadOnlyWhereAPrivateKeyHasToBeToldFromAnother)
{
    const TBytes stranger = KeyValue("stranger").value;
    const struct {
        const char* name;
        TSetUp token;
        TKeyRecord record;
        std::vector<CK_OBJECT_HANDLE> read;
    } cases[] = {
        {"a pair alone",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der"); },
         Record(Kid()),
         {}},
        {"a pair already under the renewal identifier",
         [](TTokenFixture& t) { t.Pair(1, Kid(), "pair"); },
         Record(Kid()),
         {}},
        {"two private keys under the pair's identifier",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair").PrivateKey(4, id01, stranger); },
         Record(Kid()),
         {2, 4}},
        {"one private key beside another pair's public key",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").PublicKey(3, id01, "stranger"); },
         Record(Kid()),
         {2}},
        {"a private key under the renewal identifier",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair").PrivateKey(4, Kid(), stranger); },
         Record(Kid()),
         {4}},
        {"the private key an interrupted write moved, beside the renewal it left",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair", Kid()).Certificate(12, Kid(), "pair-new.der"); },
         Record(Kid()),
         {2}},
        {"no key identifier in the certificate",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair").PrivateKey(4, Kid(), stranger); },
         Record({}),
         {}},
        {"the renewal identifier has another pair's public key",
         [](TTokenFixture& t) { t.Pair(1, id01, "pair").Pair(3, Kid(), "stranger"); },
         Record(Kid()),
         {}},
        {"the renewal identifier has another key's certificate",
         [&](TTokenFixture& t) {
             t.Pair(1, id01, "pair").PrivateKey(4, Kid(), stranger).Certificate(13, Kid(), "other-old.der");
         },
         Record(Kid()),
         {}},
        {"an EC pair has no modulus to compare",
         [](TTokenFixture& t) { t.Pair(1, id01, "other").PrivateKey(4, id01, {}).PrivateKey(6, Kid(), {}); },
         OtherRecord(Kid()),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TTokenFixture token = Token(c.token);
        // The record's own certificate is passed as the certificate being written.
        EXPECT_EQ(ModuliToRead(token.facts, c.record, c.record.cert), c.read);
    }
}
