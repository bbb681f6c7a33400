// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "OpenTestToken.h"
#include "token/TokenOps.h"

// The whole-run benchmark reads the number of calls, and the calls of each function, from the
// file the module writes at exit.
TEST(FaultModule, WritesTheCallsItReceivedAtExit)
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
    unsigned long total = 0, sum = 0;
    file >> total;
    std::map<std::string, unsigned long> perFunction;
    std::string name;
    for (unsigned long calls = 0; file >> name >> calls; sum += calls)
        perFunction[name] = calls;
    std::remove(countFile.c_str());
    // Two slots: the list is asked for its length and then its entries; each slot's
    // information is read twice and its token's information once.
    const std::map<std::string, unsigned long> expected{{"C_GetFunctionList", 1}, {"C_Initialize", 1},
                                                        {"C_GetSlotList", 2},     {"C_GetSlotInfo", 4},
                                                        {"C_GetTokenInfo", 2}};
    EXPECT_EQ(perFunction, expected);
    EXPECT_EQ(total, sum);
}
