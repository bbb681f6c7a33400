#include <gtest/gtest.h>

#include "TestToken.h"
#include "token/Pkcs11Library.h"
#include "token/Pkcs11Token.h"
#include "token/TokenError.h"
#include "token/TokenOps.h"

namespace {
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
}

TEST(TokenList, ListsTheTokenAndTheFreeSlotWithTrimmedDescriptions)
{
    TTestToken testToken;
    std::unique_ptr<TPKCS11Library> lib;
    const std::vector<TTokenEntry> entries = LoadTokenList(lib, SoftHsmModule);
    ASSERT_NE(lib, nullptr);
    // The initialised token and the free slot SoftHSM2 keeps beside it.
    ASSERT_EQ(entries.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(entries[i].slotIndex, i);
        ASSERT_FALSE(entries[i].text.empty());
        EXPECT_GT(static_cast<unsigned char>(entries[i].text.front()), 0x20);
        EXPECT_GT(static_cast<unsigned char>(entries[i].text.back()), 0x20);
    }

    // A second call keeps the module and reads the slots afresh.
    TPKCS11Library* loaded = lib.get();
    const std::vector<TTokenEntry> again = LoadTokenList(lib, "not loaded again");
    EXPECT_EQ(lib.get(), loaded);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].text, entries[1].text);
}

TEST(TokenList, SlotsWithoutTokenAreLeftOutButKeepTheirIndex)
{
    TTestToken testToken("absent:0");
    std::unique_ptr<TPKCS11Library> lib;
    const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].slotIndex, 1);
    EXPECT_NO_THROW(GetSlotToken(*lib, 1));
    try {
        GetSlotToken(*lib, 0);
        FAIL() << "a slot without token gave a token";
    } catch (const ETokenError& error) {
        EXPECT_STREQ(error.what(), "Token not present");
    }
}

TEST(TokenList, DescriptionLosesLeadingAndTrailingBlanksControlsAndNuls)
{
    TTestToken testToken("desc:Зчитувач  1");
    std::unique_ptr<TPKCS11Library> lib;
    const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].text, "Зчитувач  1");
}

TEST(TokenList, ModuleRefusingSlotCallsGivesNoEntries)
{
    for (const char* faults : {"fail:C_GetSlotList=0x30", "fail:C_GetSlotInfo=0x30", "fail:C_Initialize=0x6"}) {
        TTestToken testToken(faults);
        std::unique_ptr<TPKCS11Library> lib;
        const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
        EXPECT_NE(lib, nullptr) << faults;
        // A module whose C_Initialize failed refuses the slot list too.
        EXPECT_TRUE(entries.empty()) << faults;
    }
}

TEST(TokenList, EntryPointsComeFromExportedNamesWithoutAFunctionList)
{
    for (const std::string& module : {FaultModuleNoList, FaultModule}) {
        TTestToken testToken(module == FaultModule ? "listfail" : "");
        std::unique_ptr<TPKCS11Library> lib;
        EXPECT_EQ(LoadTokenList(lib, module).size(), 2u) << module;
    }
}

TEST(TokenList, ModulesThatCannotServeAreReportedWithTheLoadersText)
{
    TTestToken testToken("null:C_OpenSession");
    const std::string missing = "/nonexistent/libQelt5CryptokiD.so";
    const std::string notALibrary = std::string(TOKEN_SNAPSHOT_DIR) + "/softhsm2.conf";
    EXPECT_EQ(LoadError(missing), "Unable to locate/load PKCS#11 library: " + missing);
    EXPECT_EQ(LoadError(notALibrary), "Unable to locate/load PKCS#11 library: " + notALibrary);
    EXPECT_EQ(LoadError(FaultModuleNoSlotInfo), "Library specified doesn't support the PKCS#11 API");
    EXPECT_EQ(LoadError(FaultModule), "Library specified doesn't support the PKCS#11 API");
}
