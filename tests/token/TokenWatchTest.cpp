// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "OpenTestToken.h"
#include "p11/Pkcs11Library.h"
#include "token/TokenOps.h"
#include "token/TokenWatch.h"

namespace {
using namespace std::chrono_literals;

// The test token in the first slot, present while a file of the test's exists; the module tells
// its slot events, or refuses to as not supported (SoftHSM2 itself answers that none came).
class TokenWatch : public ::testing::TestWithParam<bool> {
public:
    std::string Faults() const
    {
        return "present:0=" + plugged + (GetParam() ? ",slotevents" : ",fail:C_WaitForSlotEvent=0x54");
    }
    void Plug() const { std::ofstream{plugged}; }
    void Pull() const { std::filesystem::remove(plugged); }

    TTempDir temp;
    const std::string plugged = temp.File("plugged").string();
    const TTokenWatch::TTime start{};
};

// With slot events the module's answer counts at every look; without, the slots are re-read
// once the poll interval has passed.
TEST_P(TokenWatch, SeesATokenPulledOutAndPluggedInAgain)
{
    const bool events = GetParam();
    Plug();
    TSnapshotToken token(Faults());
    std::unique_ptr<TPKCS11Library> lib;
    const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
    ASSERT_EQ(entries.size(), 1u);
    TTokenWatch watch(*lib, PresentTokens(entries), 2s);

    EXPECT_FALSE(watch.Changed(start));
    EXPECT_EQ(watch.Polls(), !events);
    Pull();
    // Within the poll interval only the events tell.
    EXPECT_EQ(watch.Changed(start + 1s), events);
    EXPECT_EQ(watch.Changed(start + 2s), !events);
    EXPECT_FALSE(watch.Changed(start + 4s));
    EXPECT_TRUE(LoadTokenList(lib, FaultModule).empty());

    Plug();
    EXPECT_TRUE(watch.Changed(start + 6s));
    EXPECT_FALSE(watch.Changed(start + 8s));
    EXPECT_EQ(LoadTokenList(lib, FaultModule).size(), 1u);
    EXPECT_EQ(watch.Polls(), !events);
}

// A token swapped between two looks changes nothing in the slot list; its serial number
// tells it apart.
TEST_P(TokenWatch, TellsAnotherTokenInTheSameSlotByItsSerialNumber)
{
    Plug();
    TSnapshotToken token(Faults());
    std::unique_ptr<TPKCS11Library> lib;
    std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
    ASSERT_EQ(entries.size(), 1u);
    entries[0].serial += "0";
    TTokenWatch watch(*lib, PresentTokens(entries), 0s);
    // The module tells no event for it: only a re-read finds it.
    if (!GetParam()) {
        EXPECT_TRUE(watch.Changed(start));
    }
    EXPECT_FALSE(watch.Changed(start));
}

// SoftHSM2, under the fault module, answers every look that no event came, also after the
// token was pulled out or plugged in: the slot list, read once a poll interval, still tells.
TEST(TokenWatchWithoutEvents, SeesATokenComeAndGoWhileTheModuleTellsNoEvent)
{
    TTempDir temp;
    const std::string plugged = temp.File("plugged").string();
    std::ofstream{plugged};
    TSnapshotToken token("present:0=" + plugged);
    std::unique_ptr<TPKCS11Library> lib;
    const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
    ASSERT_EQ(entries.size(), 1u);
    TTokenWatch watch(*lib, PresentTokens(entries), 2s);
    const TTokenWatch::TTime start{};

    EXPECT_FALSE(watch.Changed(start));
    std::filesystem::remove(plugged);
    EXPECT_FALSE(watch.Changed(start + 1s));
    EXPECT_TRUE(watch.Changed(start + 2s));
    EXPECT_FALSE(watch.Changed(start + 4s));
    std::ofstream{plugged};
    EXPECT_TRUE(watch.Changed(start + 6s));
    EXPECT_FALSE(watch.Polls());
}

INSTANTIATE_TEST_SUITE_P(SlotEventsOrPolling, TokenWatch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& tested) {
                             return tested.param ? "SlotEvents" : "Polling";
                         });
}  // namespace
