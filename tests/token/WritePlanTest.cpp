// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "WritePlanFixture.h"

// Each case builds a token with the fixture's builder, plans a write of the record under the
// case's limits, and compares the outcome and the steps, rendered by Lines, with the expected
// ones.
TEST(WritePlan, StepsFollowWhatTheTokenHolds)
{
    // The pair sits under 01 (and, in one case, also under 07); Kid() is the renewal's own
    // identifier, which differs from both.
    const TBytes id01 = FromHex("01"), id07 = FromHex("07");
    // The cases that pass kept expect KeptReadOnly and a certificate created under 01; the cases
    // that pass removingFirst expect the old certificates removed before the create.
    const TWriteLimits kept{.keepOwnId = true}, removingFirst{.removeFirst = true},
        keptRemovingFirst{.keepOwnId = true, .removeFirst = true};
    // Per case: the name for SCOPED_TRACE, the builder that fills a fresh fixture, the record to
    // write, the limits, the expected outcome and the expected step lines.
    const struct {
        const char* name;
        std::function<void(TTokenFixture&)> token;
        TKeyRecord record;
        TWriteLimits limits;
        TIdOutcome outcome;
        std::vector<std::string> steps;
    } cases[] = {
        {"renewal under a new identifier: the private key moves before the old certificate goes, the public key last",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der"); },
         Record(Kid()),
         {},
         TIdOutcome::Aligned,
         {"create kid", "move 2 01>kid", "remove 11", "move 1 01>kid", "verify kid"}},
        {"same identifier: nothing moves",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der"); },
         Record(id01),
         {},
         TIdOutcome::Aligned,
         {"create 01", "remove 11", "verify 01"}},
        {"no old certificate, no key identifier in the certificate",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair"); },
         Record({}, Fixture("pair-noski.der")),
         {},
         TIdOutcome::Aligned,
         {"create 01", "verify 01"}},
        {"identifier taken by another pair's public key",
         [&](TTokenFixture& t) {
             // Pair(3, …, "other") puts the EC public key 3 under Kid and its private key 4 under
             // Kid too, with an empty modulus, since Pair stores one only for RSA.
             t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der").Pair(3, Kid(), "other");
         },
         Record(Kid()),
         {},
         TIdOutcome::KeptTaken,
         {"create 01", "remove 11", "verify 01"}},
        {"identifier taken by another pair's certificate",
         [&](TTokenFixture& t) {
             // Only a certificate, 13 holding other-old.der, claims Kid here; no key stands under
             // it.
             t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der").Certificate(13, Kid(), "other-old.der");
         },
         Record(Kid()),
         {},
         TIdOutcome::KeptTaken,
         {"create 01", "remove 11", "verify 01"}},
        {"identifier taken by a private key of another modulus",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair").PrivateKey(4, Kid(), KeyValue("stranger").value); },
         Record(Kid()),
         {},
         TIdOutcome::KeptTaken,
         {"create 01", "verify 01"}},
        {"identifier taken by a private key of another modulus, though a renewal of the pair waits there",
         [&](TTokenFixture& t) {
             // The old certificate 11 shares 01 with the pair, so it is expected to go even though
             // the identifier stays.
             t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der");
             // Private key 4 under Kid shows the stranger's modulus, while certificate 12 under
             // Kid is the pair's renewal: the expected outcome is still KeptTaken, and 12 is
             // neither reused nor removed.
             t.PrivateKey(4, Kid(), KeyValue("stranger").value).Certificate(12, Kid(), "pair-new.der");
         },
         Record(Kid()),
         {},
         TIdOutcome::KeptTaken,
         {"create 01", "remove 11", "verify 01"}},
        {"a private key that does not show its modulus, alone under the identifier, belongs to another pair",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair").PrivateKey(4, Kid(), {}); },
         Record(Kid()),
         {},
         TIdOutcome::KeptTaken,
         {"create 01", "verify 01"}},
        {"an interrupted write left the renewal under the new identifier and moved the private key",
         [&](TTokenFixture& t) {
             // The four-argument Pair puts public key 1 under 01 and private key 2 under Kid: the
             // private key has moved already, the public key has not.
             t.Pair(1, id01, "pair", Kid())
                 .Certificate(11, id01, "pair-old.der")
                 .Certificate(12, Kid(), "pair-new.der");
         },
         Record(Kid()),
         {},
         TIdOutcome::Aligned,
         {"reuse 12", "remove 11", "move 1 01>kid", "verify kid"}},
        {"the same, on a token that does not show the private key's modulus",
         [&](TTokenFixture& t) {
             // The same state as the case above; only the private key's modulus differs.
             t.Pair(1, id01, "pair", Kid())
                 .Certificate(11, id01, "pair-old.der")
                 .Certificate(12, Kid(), "pair-new.der");
             // Overrides the modulus Pair stored for private key 2, so Read hands it back empty.
             t.moduli[2] = {};
         },
         Record(Kid()),
         {},
         TIdOutcome::Aligned,
         {"reuse 12", "remove 11", "move 1 01>kid", "verify kid"}},
        {"planned again under the pair's own identifier: the moved private key comes back, the left-over goes",
         [&](TTokenFixture& t) {
             // The token left by an interrupted write, planned with kept: private key 2 is
             // expected back under 01, and both 11 and the left-over renewal 12 are removed.
             t.Pair(1, id01, "pair", Kid())
                 .Certificate(11, id01, "pair-old.der")
                 .Certificate(12, Kid(), "pair-new.der");
         },
         Record(Kid()),
         kept,
         TIdOutcome::KeptReadOnly,
         {"move 2 kid>01", "create 01", "remove 11 12", "verify 01"}},
        {"planned again under the pair's own identifier after its create was refused: the private key comes back, "
         "then the old certificates and the left-over go before the create",
         [&](TTokenFixture& t) {
             // With keptRemovingFirst the same token is expected to remove 11 and 12 before
             // creating under 01.
             t.Pair(1, id01, "pair", Kid())
                 .Certificate(11, id01, "pair-old.der")
                 .Certificate(12, Kid(), "pair-new.der");
         },
         Record(Kid()),
         keptRemovingFirst,
         TIdOutcome::KeptReadOnly,
         {"move 2 kid>01", "remove 11 12", "create 01", "verify 01"}},
        {"a full certificate directory: the old certificate goes first, the keys move after the create",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der"); },
         Record(Kid()),
         removingFirst,
         TIdOutcome::Aligned,
         {"remove 11", "create kid", "move 2 01>kid", "move 1 01>kid", "verify kid"}},
        {"a full certificate directory after an interrupted write: the renewal it left is taken, nothing is created",
         [&](TTokenFixture& t) {
             // Here the private key has not moved yet, but the renewal 12 waits under Kid, so it
             // is reused rather than created.
             t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der").Certificate(12, Kid(), "pair-new.der");
         },
         Record(Kid()),
         removingFirst,
         TIdOutcome::Aligned,
         {"reuse 12", "move 2 01>kid", "remove 11", "move 1 01>kid", "verify kid"}},
        {"both keys' identifiers read-only: nothing moves, the renewal an interrupted write left goes with the old one",
         [&](TTokenFixture& t) {
             // With kept, the waiting renewal 12 is not reused; it is removed together with 11.
             t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der").Certificate(12, Kid(), "pair-new.der");
         },
         Record(Kid()),
         kept,
         TIdOutcome::KeptReadOnly,
         {"create 01", "remove 11 12", "verify 01"}},
        {"both keys' identifiers read-only in a full certificate directory",
         [&](TTokenFixture& t) { t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der"); },
         Record(Kid()),
         keptRemovingFirst,
         TIdOutcome::KeptReadOnly,
         {"remove 11", "create 01", "verify 01"}},
        {"one key stored as two pairs: the pair that does not hold the certificate yet",
         [&](TTokenFixture& t) {
             // One key stored as two pairs: 1 and 2 under 01 already hold pair-noski.der, while 5
             // and 6 under 07 hold none, so the certificate is expected to be created under 07.
             t.Pair(1, id01, "pair").Certificate(11, id01, "pair-noski.der").Pair(5, id07, "pair");
         },
         Record({}, Fixture("pair-noski.der")),
         {},
         TIdOutcome::Aligned,
         {"create 07", "verify 07"}},
        {"the pair's certificates are replaced, another key's under its identifier stays",
         [&](TTokenFixture& t) {
             // Three certificates share 01: 11 and 13 hold the pair's key and are expected to be
             // removed; 12 holds the stranger's and is expected to stay.
             t.Pair(1, id01, "pair").Certificate(11, id01, "pair-old.der").Certificate(12, id01, "stranger-old.der");
             t.Certificate(13, id01, "pair-noski.der");
         },
         Record(id01),
         {},
         TIdOutcome::Aligned,
         {"create 01", "remove 11 13", "verify 01"}},
    };
    // Each case starts from a fresh fixture, so no state passes from one case to the next.
    for (const auto& c : cases) {
        // Labels any failure below with the case's name.
        SCOPED_TRACE(c.name);
        TTokenFixture token;
        c.token(token);

        // The first plan sees only the moduli that ModuliToRead names for this record; the rest
        // come back as nullopt.
        const TWritePlan plan = PlanWrite(token.AsWriteReads(c.record), c.record, c.record.cert, c.limits);

        EXPECT_EQ(plan.outcome, c.outcome);
        EXPECT_EQ(Lines(plan), c.steps);
        // The moduli left unread change nothing: the plan compares none of them.
        const TWritePlan informed = PlanWrite(token.AllRead(), c.record, c.record.cert, c.limits);
        // A second plan, made with every private key's modulus read, must match the first in
        // outcome and in steps.
        EXPECT_EQ(informed.outcome, plan.outcome);
        EXPECT_EQ(Lines(informed), Lines(plan));
    }
}

// Three tokens on which the pair cannot be found or told apart; each plan must throw rather than
// return.
TEST(WritePlan, PairThatCannotBeFoundOrToldApartIsNotWritten)
{
    const TBytes id01 = FromHex("01");
    // The only pair on this token is the EC key "other", so no key shows the record's RSA modulus.
    TTokenFixture stranger;
    stranger.Pair(1, id01, "other");
    TTokenFixture hidden;  // not logged in: no private key shown
    // Only the public key is shown, with no private key at all.
    hidden.PublicKey(1, id01, "pair");
    TTokenFixture twins;  // two private keys under the pair's identifier, neither showing its modulus
    twins.Pair(1, id01, "pair").PrivateKey(4, id01, {}).PrivateKey(6, id01, {});
    twins.moduli[2] = {};
    // Every token must make PlanWrite throw ECertWriteError at the FindKeys step with
    // CKR_GENERAL_ERROR.
    for (TTokenFixture* token : {&stranger, &hidden, &twins}) {
        try {
            const TKeyRecord record = Record(Kid());
            (void)PlanWrite(token->AsWriteReads(record), record, record.cert);
            // Reached only when PlanWrite returned instead of throwing.
            ADD_FAILURE() << "planned";
        } catch (const ECertWriteError& error) {
            EXPECT_EQ(error.Step(), TWriteStep::FindKeys);
            EXPECT_EQ(error.Rv(), CKR_GENERAL_ERROR);
        }
    }
}
