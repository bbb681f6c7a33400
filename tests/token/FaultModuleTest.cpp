// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "OpenTestToken.h"
#include "p11/Pkcs11Library.h"
#include "p11/Pkcs11Token.h"
#include "token/TokenLock.h"
#include "token/TokenOps.h"

namespace {
using TCalls = std::map<std::string, unsigned long>;

// The calls of each function that work made, as the fault module counts them in a process of
// their own: the count file is written when the module goes.
TCalls CallsOf(const std::function<void()>& work)
{
    const std::string countFile = testing::TempDir() + "/p11-calls-" + std::to_string(getpid());
    const pid_t child = fork();
    if (child == 0) {
        setenv("P11FAULT_COUNT_FILE", countFile.c_str(), 1);
        work();
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream file(countFile);
    unsigned long total = 0, sum = 0;
    file >> total;
    TCalls perFunction;
    std::string name;
    for (unsigned long calls = 0; file >> name >> calls; sum += calls)
        perFunction[name] = calls;
    std::remove(countFile.c_str());
    EXPECT_EQ(total, sum) << "the first line is the number of all calls";
    return perFunction;
}
}

// The whole-run benchmark reads the number of calls, and the calls of each function, from the
// file the module writes at exit. Two slots: the list is asked for its length and then its
// entries, each slot's information and its token's information are read once.
TEST(FaultModule, WritesTheCallsItReceivedAtExit)
{
    TSnapshotToken testToken;
    const TCalls calls = CallsOf([] {
        std::unique_ptr<TPKCS11Library> lib;
        LoadTokenList(lib, FaultModule);
    });
    EXPECT_EQ(calls, (TCalls{{"C_GetFunctionList", 1},
                             {"C_Initialize", 1},
                             {"C_GetSlotList", 2},
                             {"C_GetSlotInfo", 2},
                             {"C_GetTokenInfo", 2}}));
}

// A run right after the list takes the token as listed: naming and locking it read nothing.
TEST(TokenListCalls, TheListedTokenIsNamedAndLockedWithoutAskingTheModuleAgain)
{
    TSnapshotToken testToken;
    const TCalls calls = CallsOf([] {
        std::unique_ptr<TPKCS11Library> lib;
        const std::vector<TTokenEntry> entries = LoadTokenList(lib, FaultModule);
        const std::unique_ptr<TPKCS11Token> token = ListedToken(*lib, entries.at(0));
        if (ReadTokenName(*token).label != entries.at(0).label || !LockToken(*token).lock)
            std::exit(1);
    });
    EXPECT_EQ(calls.at("C_GetSlotInfo"), 2UL);
    EXPECT_EQ(calls.at("C_GetTokenInfo"), 2UL);
}
