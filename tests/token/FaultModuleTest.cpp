// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "OpenTestToken.h"
#include "token/TokenOps.h"

// The whole-run benchmark reads the number of calls from the file the module writes at exit.
TEST(FaultModule, WritesTheNumberOfCallsItReceivedAtExit)
{
    TSnapshotToken testToken;
    const std::string countFile = testing::TempDir() + "/p11-calls-" + std::to_string(getpid());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("P11FAULT_COUNT_FILE", countFile.c_str(), 1);
        std::unique_ptr<TPKCS11Library> lib;
        LoadTokenList(lib, FaultModule);
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream file(countFile);
    unsigned long calls = 0;
    file >> calls;
    std::remove(countFile.c_str());
    // C_GetFunctionList, C_Initialize, C_GetSlotList twice, for each of two slots C_GetSlotInfo
    // twice and C_GetTokenInfo once.
    EXPECT_EQ(calls, 10UL);
}
