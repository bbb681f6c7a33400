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
#include <utility>
#include <vector>

#include "OpenTestToken.h"
#include "p11/Pkcs11Library.h"
#include "p11/Pkcs11Token.h"
#include "p11/TokenError.h"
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
}  // namespace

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
    EXPECT_EQ(calls,
              (TCalls{{"C_GetFunctionList", 1},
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

namespace {
// What one call of a kind answers on the test token, logged in: CKR_OK, or the refusal it raised.
class TRoleProbe {
public:
    explicit TRoleProbe(const TSnapshotToken& testToken) : FCertValue(testToken.CertFile("01-new.der"))
    {
        EXPECT_TRUE(LogInAsUser(*FOpen.session));
    }

    CK_RV Answer(const std::string& call)
    {
        try {
            Run(call);
            return CKR_OK;
        } catch (const ETokenError& error) {
            return error.Rv();
        }
    }

private:
    TPKCS11Object First(CK_OBJECT_CLASS objectClass)
    {
        TPKCS11AttributeTemplate filter;
        filter.Add(CKA_CLASS).SetValueAsObjClass(objectClass);
        filter.Add(CKA_ID).SetValueAsByteArray({0x01});
        return FOpen.session->FindObjects(filter).at(0);
    }

    TPKCS11Object Create(CK_OBJECT_CLASS objectClass)
    {
        TPKCS11AttributeTemplate attributes;
        attributes.Add(CKA_CLASS).SetValueAsObjClass(objectClass);
        attributes.Add(CKA_TOKEN).SetValueAsBoolean(false);
        if (objectClass == CKO_CERTIFICATE) {
            attributes.Add(CKA_CERTIFICATE_TYPE).SetValueAsNumber(CKC_X_509);
            attributes.Add(CKA_SUBJECT).SetValueAsByteArray({0x30, 0x00});
            attributes.Add(CKA_VALUE).SetValueAsByteArray(FCertValue);
        }
        return FOpen.session->CreateObject(attributes);
    }

    void Find(CK_OBJECT_CLASS objectClass)
    {
        TPKCS11AttributeTemplate filter;
        filter.Add(CKA_CLASS).SetValueAsObjClass(objectClass);
        (void)FOpen.session->FindObjects(filter);
    }

    void SetLabel(CK_OBJECT_CLASS objectClass)
    {
        TPKCS11Attribute label(CKA_LABEL);
        label.SetValueAsString("probe");
        First(objectClass).SetAttribute(label);
    }

    void Run(const std::string& call)
    {
        const std::map<std::string, std::function<void()>> calls = {
            {"read cert CKA_ID", [&] { (void)First(CKO_CERTIFICATE).GetAttributeAsBytes(CKA_ID); }},
            {"read pubkey CKA_ID", [&] { (void)First(CKO_PUBLIC_KEY).GetAttributeAsBytes(CKA_ID); }},
            {"read pubkey CKA_MODULUS", [&] { (void)First(CKO_PUBLIC_KEY).GetAttributeAsBytes(CKA_MODULUS); }},
            {"create cert", [&] { (void)Create(CKO_CERTIFICATE); }},
            {"create data", [&] { (void)Create(CKO_DATA); }},
            {"destroy cert", [&] { FOpen.session->DestroyObject(First(CKO_CERTIFICATE)); }},
            {"destroy data", [&] { FOpen.session->DestroyObject(Create(CKO_DATA)); }},
            {"find certs", [&] { Find(CKO_CERTIFICATE); }},
            {"find privkeys", [&] { Find(CKO_PRIVATE_KEY); }},
            {"label cert", [&] { SetLabel(CKO_CERTIFICATE); }},
            {"label pubkey", [&] { SetLabel(CKO_PUBLIC_KEY); }},
        };
        calls.at(call)();
    }

    TBytes FCertValue;
    TOpenToken FOpen = OpenTestToken(FaultModule);
};
}  // namespace

// A directive may name the role a call plays instead of its place among the function's
// calls: the attribute it reads, the class of the object it is about, and which call in
// that role. The other calls between them go through and do not count.
TEST(FaultModule, FailsTheCallsInTheRoleItNames)
{
    using TSteps = std::vector<std::pair<std::string, CK_RV>>;
    const struct {
        std::string faults;
        TSteps steps;
    } cases[] = {
        {"fail:C_GetAttributeValue[CKA_MODULUS]=0x30",
         {{"read cert CKA_ID", CKR_OK}, {"read pubkey CKA_ID", CKR_OK}, {"read pubkey CKA_MODULUS", CKR_DEVICE_ERROR}}},
        {"fail:C_GetAttributeValue[CKO_PUBLIC_KEY]=0x30",
         {{"read cert CKA_ID", CKR_OK},
          {"read pubkey CKA_ID", CKR_DEVICE_ERROR},
          {"read pubkey CKA_MODULUS", CKR_DEVICE_ERROR}}},
        {"fail:C_GetAttributeValue[CKO_PUBLIC_KEY+CKA_ID]=0x30",
         {{"read cert CKA_ID", CKR_OK}, {"read pubkey CKA_MODULUS", CKR_OK}, {"read pubkey CKA_ID", CKR_DEVICE_ERROR}}},
        {"fail:C_CreateObject[CKO_CERTIFICATE#2]=0x13",
         {{"create cert", CKR_OK},
          {"create data", CKR_OK},
          {"create cert", CKR_ATTRIBUTE_VALUE_INVALID},
          {"create cert", CKR_OK}}},
        {"fail:C_CreateObject[CKO_CERTIFICATE#2-3]=0x13",
         {{"create cert", CKR_OK},
          {"create data", CKR_OK},
          {"create cert", CKR_ATTRIBUTE_VALUE_INVALID},
          {"create data", CKR_OK},
          {"create cert", CKR_ATTRIBUTE_VALUE_INVALID},
          {"create cert", CKR_OK}}},
        {"fail:C_DestroyObject[CKO_CERTIFICATE]=0x30", {{"destroy data", CKR_OK}, {"destroy cert", CKR_DEVICE_ERROR}}},
        {"fail:C_FindObjectsInit[CKO_PRIVATE_KEY]=0x30", {{"find certs", CKR_OK}, {"find privkeys", CKR_DEVICE_ERROR}}},
        {"fail:C_SetAttributeValue[CKO_PUBLIC_KEY]=0x30", {{"label cert", CKR_OK}, {"label pubkey", CKR_DEVICE_ERROR}}},
        // Two roles of one function, each counted on its own.
        {"fail:C_CreateObject[CKO_DATA]=0x30,fail:C_CreateObject[CKO_CERTIFICATE#1]=0x13",
         {{"create cert", CKR_ATTRIBUTE_VALUE_INVALID}, {"create data", CKR_DEVICE_ERROR}, {"create cert", CKR_OK}}},
        // Without a role, every call of the function counts.
        {"fail:C_CreateObject=0x13@2",
         {{"create cert", CKR_OK}, {"create data", CKR_ATTRIBUTE_VALUE_INVALID}, {"create cert", CKR_OK}}},
    };
    for (const auto& c : cases) {
        TSnapshotToken testToken(c.faults);
        TRoleProbe probe(testToken);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(probe.Answer(c.steps[i].first), c.steps[i].second)
                << c.faults << ", step " << i + 1 << ": " << c.steps[i].first;
    }
}
