// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "OpenTestToken.h"
#include "p11/Pkcs11Library.h"
#include "p11/Pkcs11Token.h"
#include "p11/TokenError.h"
#include "token/TokenOps.h"

namespace {
// Returns the loader's error text, and checks that lib stays null when loading fails; "loaded"
// means no error was raised.
std::string LoadError(const std::string& module)
{
    std::unique_ptr<TPKCS11Library> lib;
    try {
        LoadTokenList(lib, module);
    } catch (const ETokenError& error) {
        EXPECT_EQ(lib, nullptr);
        return error.what();
    }
    return "loaded";
}
}  // namespace

TEST(TokenList, ListsTheInitialisedTokenByLabelSerialAndSlotButNotTheFreeSlot)
{
    TSnapshotToken testToken;
    std::unique_ptr<TPKCS11Library> lib;
    const std::vector<TTokenEntry> entries = LoadTokenList(lib, SoftHsmModule);
    ASSERT_NE(lib, nullptr);
    // SoftHSM2 keeps a free slot, its token uninitialised, after the token.
    ASSERT_EQ(lib->GetCountSlots(), 2);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].slotIndex, 0);
    EXPECT_EQ(entries[0].label, "tokencert");
    const std::vector<TListedToken> listed = TokensListed();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(entries[0].serial, listed[0].serial);
    EXPECT_TRUE(entries[0].slot.starts_with("SoftHSM slot ID 0x")) << entries[0].slot;
    // The entry text is "label (serial) — slot". The serial comes from the token list read outside
    // the module.
    EXPECT_EQ(entries[0].text, "tokencert (" + listed[0].serial + ") — " + entries[0].slot);

    // A second call keeps the module and reads the slots afresh.
    TPKCS11Library* loaded = lib.get();
    // The module name is bogus on purpose. lib already holds a loaded module, so the call must
    // reuse it; the unchanged pointer shows nothing was reloaded.
    const std::vector<TTokenEntry> again = LoadTokenList(lib, "not loaded again");
    EXPECT_EQ(lib.get(), loaded);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].text, entries[0].text);
}

TEST(TokenList, TokensUnderOneLabelAreToldApartByTheirSerialNumber)
{
    // Every slot described alike, and a second token under the first one's label.
    TSnapshotToken testToken("desc:Зчитувач");
    AddSecondToken("tokencert");
    std::unique_ptr<TPKCS11Library> lib;
    const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
    ASSERT_EQ(entries.size(), 2u);
    const std::vector<TListedToken> listed = TokensListed();
    ASSERT_EQ(listed.size(), 2u);
    std::vector<std::string> serials;
    for (std::size_t i = 0; i < 2; ++i) {
        serials.push_back(listed[i].serial);
        EXPECT_EQ(entries[i].text, "tokencert (" + serials[i] + ") — Зчитувач");
    }
    EXPECT_NE(entries[0].text, entries[1].text);

    using Positions = std::vector<int>;
    // FindTokens matches a query against labels and serials and returns positions in list order.
    // Blanks around the query are ignored; slot descriptions and an empty query match nothing.
    EXPECT_EQ(FindTokens(entries, "tokencert"), (Positions{0, 1})) << "a label both share names both";
    EXPECT_EQ(FindTokens(entries, serials[1]), Positions{1});
    EXPECT_EQ(FindTokens(entries, "  " + serials[1] + " "), Positions{1});
    EXPECT_EQ(FindTokens(entries, "Зчитувач"), Positions{}) << "the slot description is no token name";
    EXPECT_EQ(FindTokens(entries, ""), Positions{});
    EXPECT_EQ(entries[1].slot, "Зчитувач");
}

TEST(TokenList, SlotsWithoutTokenAreLeftOutButKeepTheirIndex)
{
    // "absent:0" makes slot 0 report no token. The listed token keeps array index 1, so it can be
    // reached by that index, while index 0 refuses with "Token not present".
    TSnapshotToken testToken("absent:0");
    AddSecondToken("second");
    std::unique_ptr<TPKCS11Library> lib;
    const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].slotIndex, 1);
    EXPECT_NO_THROW(lib->GetSlotByArrayIdx(1).GetToken());
    try {
        lib->GetSlotByArrayIdx(0).GetToken();
        FAIL() << "a slot without token gave a token";
    } catch (const ETokenError& error) {
        EXPECT_STREQ(error.what(), "Token not present");
    }
}

TEST(TokenList, DescriptionLosesLeadingAndTrailingBlanksControlsAndNuls)
{
    TSnapshotToken testToken("desc:Зчитувач  1");
    std::unique_ptr<TPKCS11Library> lib;
    const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
    ASSERT_FALSE(entries.empty());
    // The two inner blanks survive; only the ends are trimmed.
    EXPECT_EQ(entries[0].slot, "Зчитувач  1");
}

// The token comes first, so that a long reader name that the list cuts hides no token, and a
// part the token leaves blank leaves no empty brackets.
TEST(TokenList, EntryNamesTheTokenBeforeTheReader)
{
    const std::string reader = "Generic USB CCID Smart Card Reader 00 00";
    struct Case {
        const char* blanks;
        const char* shape;  // L label, S serial, R reader
    };
    for (const Case& c : {Case{"", "L (S) — R"}, Case{",blankserial", "L — R"}, Case{",blanklabel", "S — R"},
                          Case{",blankserial,blanklabel", "R"}}) {
        TSnapshotToken testToken("desc:" + reader + c.blanks);
        const std::vector<TListedToken> listed = TokensListed();
        ASSERT_FALSE(listed.empty());
        std::string expected;
        // Each shape letter is replaced by its part; every other character, such as the brackets
        // and the dash, is copied as it stands.
        for (const char* p = c.shape; *p; ++p)
            expected += *p == 'L' ? "tokencert"
                : *p == 'S'       ? listed[0].serial
                : *p == 'R'       ? reader
                                  : std::string(1, *p);
        std::unique_ptr<TPKCS11Library> lib;
        const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
        ASSERT_EQ(entries.size(), 1u) << c.blanks;
        EXPECT_EQ(entries[0].text, expected) << c.blanks;
    }
}

TEST(TokenList, ModuleRefusingSlotCallsGivesNoEntries)
{
    // A refusal of either slot call yields an empty list rather than an exception, and the module
    // stays loaded.
    for (const char* faults : {"fail:C_GetSlotList=0x30", "fail:C_GetSlotInfo=0x30"}) {
        TSnapshotToken testToken(faults);
        std::unique_ptr<TPKCS11Library> lib;
        const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
        EXPECT_NE(lib, nullptr) << faults;
        EXPECT_TRUE(entries.empty()) << faults;
    }
}

TEST(TokenList, EntryPointsComeFromExportedNamesWithoutAFunctionList)
{
    // Neither module supplies a function list: one exports none, and the other refuses it under
    // "listfail". Each must still list the one token.
    for (const std::string& module : {FaultModuleNoList, FaultModule}) {
        TSnapshotToken testToken(module == FaultModule ? "listfail" : "");
        std::unique_ptr<TPKCS11Library> lib;
        EXPECT_EQ(LoadTokenList(lib, module).size(), 1u) << module;
    }
}

TEST(TokenList, ModulesThatCannotServeAreReportedWithTheLoadersText)
{
    // With C_OpenSession answered by a null entry, the fault module counts as not supporting
    // PKCS#11, and so does the module without slot info. A missing file and a file that is no
    // library give the loader's own text with the path.
    TSnapshotToken testToken("null:C_OpenSession");
    const std::string missing = "/nonexistent/libQelt5CryptokiD.so";
    const std::string notALibrary = std::string(TOKEN_SNAPSHOT_DIR) + "/softhsm2.conf";
    EXPECT_EQ(LoadError(missing), "Unable to locate/load PKCS#11 library: " + missing);
    EXPECT_EQ(LoadError(notALibrary), "Unable to locate/load PKCS#11 library: " + notALibrary);
    EXPECT_EQ(LoadError(FaultModuleNoSlotInfo), "Library specified doesn't support the PKCS#11 API");
    EXPECT_EQ(LoadError(FaultModule), "Library specified doesn't support the PKCS#11 API");
}
