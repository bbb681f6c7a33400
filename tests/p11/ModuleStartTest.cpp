// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "OpenTestToken.h"
#include "p11/ModuleStartError.h"
#include "p11/Pkcs11Library.h"

namespace {
// How starting module failed with the fault module told faults; nothing when it started, which
// a started module shows by listing the test token's two slots at once.
std::optional<TModuleStartError> StartFailure(const std::string& module, const std::string& faults = "")
{
    TSnapshotToken testToken(faults);
    try {
        TPKCS11Library lib(module);
        EXPECT_EQ(lib.GetCountSlots(), 2) << module << " " << faults;
        return std::nullopt;
    } catch (const TModuleStartError& error) {
        return error;
    }
}
}  // namespace

TEST(ModuleStart, LoadsReadsTheEntryPointsAndInitialisesInOneStep)
{
    // The last without C_GetFunctionList: the entry points come from its exported names.
    for (const std::string& module : {SoftHsmModule, FaultModule, FaultModuleNoList}) {
        const std::optional<TModuleStartError> failure = StartFailure(module);
        EXPECT_FALSE(failure) << module << ": " << (failure ? failure->what() : "");
    }
}

// Another part of the process may have started the module: it answers
// CKR_CRYPTOKI_ALREADY_INITIALIZED and serves as it is.
TEST(ModuleStart, AModuleStartedAlreadyServesAsItIs)
{
    TSnapshotToken testToken;
    const TPKCS11Library first(SoftHsmModule);
    std::optional<TPKCS11Library> again;
    ASSERT_NO_THROW(again.emplace(SoftHsmModule));
    EXPECT_EQ(again->GetCountSlots(), 2);
}

TEST(ModuleStart, EachFailureNamesItsCauseThePathAndTheSystemsWord)
{
    const std::string missing = "/nonexistent/libQelt5CryptokiD.so";
    const std::string notALibrary = std::string(TOKEN_SNAPSHOT_DIR) + "/softhsm2.conf";
    const std::string notLoaded = "Unable to locate/load PKCS#11 library: ";
    const std::string notAModule = "Library specified doesn't support the PKCS#11 API";
    using enum TModuleStartCause;
    const struct {
        std::string module, faults;
        TModuleStartCause cause;
        std::string what;
        CK_RV rv = CKR_GENERAL_ERROR;
        int systemCode = 0;
        bool loaderText = false;  // the loader's own words come along
    } cases[] = {
        {missing, "", FileMissing, notLoaded + missing, CKR_GENERAL_ERROR, ENOENT, true},
        {"", "", FileMissing, notLoaded},
        {notALibrary, "", NotLoaded, notLoaded + notALibrary, CKR_GENERAL_ERROR, 0, true},
        // A shared library, but no module: no C_GetFunctionList and none of the entry points.
        {"libc.so.6", "", NotAModule, notAModule},
        // Entry points by their exported names, one every run needs missing.
        {FaultModuleNoSlotInfo, "", NotAModule, notAModule},
        {FaultModule, "null:C_Initialize", NotAModule, notAModule},
        {FaultModule, "fail:C_Initialize=0x6", InitializeRefused, "C_Initialize: CKR_FUNCTION_FAILED",
         CKR_FUNCTION_FAILED},
        {FaultModule, "fail:C_Initialize=0x80000001", InitializeRefused, "C_Initialize: 0x80000001", 0x80000001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module + " " + c.faults);
        const std::optional<TModuleStartError> failure = StartFailure(c.module, c.faults);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->Cause(), c.cause);
        EXPECT_EQ(failure->Path(), c.module);
        EXPECT_EQ(failure->what(), c.what);
        EXPECT_EQ(failure->Rv(), c.rv);
        EXPECT_EQ(failure->Function(), c.cause == InitializeRefused ? "C_Initialize" : "");
        EXPECT_EQ(failure->SystemCode(), c.systemCode);
        EXPECT_EQ(!failure->SystemText().empty(), c.loaderText) << failure->SystemText();
    }
}

// The person picks the module again, or its service has come up since.
TEST(ModuleStart, AModuleThatRefusedToStartStartsOnTheNextTry)
{
    const std::optional<TModuleStartError> refused = StartFailure(FaultModule, "fail:C_Initialize=0x30");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Rv(), CKR_DEVICE_ERROR);
    EXPECT_FALSE(StartFailure(FaultModule));
}
