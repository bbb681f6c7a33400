// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Program.h"
#include "TestToken.h"

// Runs of the program that are interrupted, refused or doubled, each read back with
// pkcs11-tool: every key pair ends whole, with one certificate.
namespace {
using Args = std::vector<std::string>;
using Objects = std::vector<std::string>;

// Two EC key pairs, k1 (CKA_ID 01) and k2 (02), with old certificates, and a renewal of
// each in the folder.
struct TTwoRenewals {
    TTwoRenewals()
    {
        token.AddKeyWithOldCert("ec256", "k1", "01");
        token.AddKeyWithOldCert("ec256", "k2", "02");
        kid1 = token.Issue("k1", token.Folder() + "/k1.cer", 400);
        kid2 = token.Issue("k2", token.Folder() + "/k2.cer", 400);
    }
    ~TTwoRenewals() { unsetenv("P11FAULT"); }

    // A console run through the fault module with faults, or straight on SoftHSM2 without.
    TProgramResult Run(const std::string& faults = "")
    {
        setenv("P11FAULT", faults.c_str(), 1);
        const std::string module = faults.empty() ? TOKENCERT_SOFTHSM : TOKENCERT_FAULT_MODULE;
        return RunProgram({"/c", "/m", module, "/f", token.Folder(), "/p", TTestToken::Pin});
    }

    // Both pairs whole under their renewals' identifiers (or, kept, their own), each with its
    // renewal only.
    void ExpectBothRenewed(bool idsKept = false)
    {
        const std::string id1 = idsKept ? "01" : kid1, id2 = idsKept ? "02" : kid2;
        Objects expected{"cert " + id1 + " k1",    "cert " + id2 + " k2",   "privkey " + id1 + " k1",
                         "privkey " + id2 + " k2", "pubkey " + id1 + " k1", "pubkey " + id2 + " k2"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(token.Objects(), expected);
        EXPECT_EQ(token.CertValue(id1), DerOf(token.Folder() + "/k1.cer"));
        EXPECT_EQ(token.CertValue(id2), DerOf(token.Folder() + "/k2.cer"));
    }

    TTestToken token;
    std::string kid1, kid2;
};

struct TInterruption {
    const char* name;
    const char* at;      // the fault module's directive, completed with the call's number
    const char* always;  // what the token does in every run
    bool idsKept;
};

// Ends the run at call N of the writes (killed, or the device gone), for every N until the
// run gets through; after each, a clean run finishes the job.
class WriteInterrupted : public ::testing::TestWithParam<TInterruption> { };

TEST_P(WriteInterrupted, AtAnyCallACleanRerunLeavesEachPairWholeWithItsRenewal)
{
    const TInterruption& c = GetParam();
    const std::string always = c.always;
    TTwoRenewals run;
    run.token.Snapshot();
    for (int call = 1; call < 100; ++call) {
        SCOPED_TRACE(c.at + std::to_string(call));
        run.token.Restore();
        const std::string at = c.at + std::to_string(call);
        const TProgramResult interrupted = run.Run(always.empty() ? at : always + "," + at);
        const bool gotThrough = interrupted.status == 0;
        if (!gotThrough) {
            EXPECT_EQ(interrupted.status, std::string(c.at) == "gone:" ? 1 : 128 + SIGKILL) << interrupted.err;
        }

        // Nothing new when the interrupted run had got through all but its last calls.
        const TProgramResult rerun = run.Run(always);
        EXPECT_TRUE(rerun.status == 0 || rerun.status == 2) << rerun.err;
        run.ExpectBothRenewed(c.idsKept);
        if (gotThrough || HasFailure())
            return;
    }
    ADD_FAILURE() << "the run never got through";
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteInterrupted,
    ::testing::Values(TInterruption{"Killed", "signal:9@", "", false}, TInterruption{"DeviceGone", "gone:", "", false},
                      TInterruption{"KilledWhereIdentifiersStay", "signal:9@", "fail:C_SetAttributeValue=0x10", true}),
    [](const ::testing::TestParamInfo<TInterruption>& paramInfo) { return std::string(paramInfo.param.name); });
}  // namespace

TEST(WriteSafety, StopSignalDuringAWriteFinishesItAndEndsWithStatus1)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TTwoRenewals run;
        // Second call of the first write: the private key is moving.
        const TProgramResult stopped = run.Run("signal:" + std::to_string(signal) + "@2");
        EXPECT_EQ(stopped.status, 1);
        const Objects objects = run.token.Objects();
        const bool firstDone = std::count(objects.begin(), objects.end(), "cert " + run.kid1 + " k1") == 1;
        const bool secondDone = std::count(objects.begin(), objects.end(), "cert " + run.kid2 + " k2") == 1;
        EXPECT_NE(firstDone, secondDone) << "one write finished, the other not begun";
        EXPECT_EQ(objects.size(), 6u);

        EXPECT_EQ(run.Run().status, 0);
        run.ExpectBothRenewed();
    }
}

// A write of k1 cut short after the private key moved, on a token whose public keys' CKA_ID
// cannot change and that refuses the first create of the pair's own identifier beside the
// certificates there: each try is planned from the token as the one before left it, and the
// run ends with the pair whole under its own identifier.
TEST(WriteSafety, RunAfterAnInterruptedWriteLeavesThePairWholeWhereIdentifiersAreReadOnly)
{
    TTwoRenewals run;
    std::filesystem::remove(run.token.Folder() + "/k2.cer");
    run.token.Tool("cert", Quoted(run.token.Folder() + "/k1.cer") + " k1 " + run.kid1);
    Shell(std::string("pkcs11-tool --module ") + TOKENCERT_SOFTHSM + " --login --pin " + TTestToken::Pin +
          " --type privkey --id 01 --set-id " + run.kid1 + " >/dev/null 2>&1");
    const std::string faults = "fixedid:2=0x10,fail:C_CreateObject[CKO_CERTIFICATE#2]=0x13";

    const TProgramResult result = run.Run(faults);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(run.token.Objects(),
              (Objects{"cert 01 k1", "cert 02 k2", "privkey 01 k1", "privkey 02 k2", "pubkey 01 k1", "pubkey 02 k2"}));
    EXPECT_EQ(run.token.CertValue("01"), DerOf(run.token.Folder() + "/k1.cer"));
    EXPECT_EQ(run.Run(faults).status, 2);
}

TEST(WriteSafety, SecondRunOnTheSameTokenWaitsThenStops)
{
    TTwoRenewals run;
    // The first run holds the token while it waits at the PIN prompt.
    TProgram first({"/c", "/m", TOKENCERT_SOFTHSM, "/f", run.token.Folder()}, {.onTerminal = true});
    first.WaitForError(TTestToken::PinPrompt);
    const TProgramResult second = run.Run();
    first.Type(std::string(TTestToken::Pin) + "\r");
    const TProgramResult firstResult = first.Finish();

    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "Токен зайнятий іншим запуском програми\nДочекайтеся його завершення і повторіть операцію\n");
    EXPECT_EQ(firstResult.status, 0) << firstResult.err;
    run.ExpectBothRenewed();
}
