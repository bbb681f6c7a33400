// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Program.h"
#include "TestToken.h"

namespace {
// The program in console mode without /m, the module named by the user's setting or found
// through p11-kit, writing k1's new certificate.
class ModuleFound : public ::testing::Test {
public:
    void SetUp() override
    {
        token.AddKeyWithOldCert("ec256", "k1", "01");
        kid = token.Issue("k1", token.Folder() + "/k1.cer", 400);
    }

    std::vector<std::string> Params() const { return {"/c", "/a", "/f", token.Folder(), "/p", TTestToken::Pin}; }

    TProgramResult Run(const TStart& start) const { return TProgram(Params(), start).Finish(); }

    void Write(const std::filesystem::path& file, const std::string& text) const
    {
        std::filesystem::create_directories(file.parent_path());
        WriteFile(file, TBytes(text.begin(), text.end()));
    }

    void ExpectWritten(const TProgramResult& result) const
    {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.out.ends_with("Сертифікат успішно записаний\n")) << result.out;
        EXPECT_EQ(token.CertValue(kid), ReadFile(token.Folder() + "/k1.cer"));
    }

    TTempDir home;
    TTestToken token;
    std::string kid;
};

TEST_F(ModuleFound, TheUsersSettingNamesTheModule)
{
    const std::string file = home.Path() + "/tokencert.conf";
    Write(file, "# my token\nmodule = /no/such/module.so\n");
    TProgramResult result = Run({.environment = {"XDG_CONFIG_HOME=" + home.Path()}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Не вдається завантажити бібліотеку PKCS#11 /no/such/module.so\nЗвідки: налаштування " + file +
                  ", рядок 2.\nВкажіть модуль токена параметром /m або рядком module=ШЛЯХ у файлі " + file +
                  ".\nUnable to locate/load PKCS#11 library: /no/such/module.so\n");

    Write(file, "# my token\nmodule = " TOKENCERT_SOFTHSM "\n");
    ExpectWritten(Run({.environment = {"XDG_CONFIG_HOME=" + home.Path()}}));
}

TEST_F(ModuleFound, P11KitReachesTheModulesRegisteredWithIt)
{
    // p11-kit reads a user's own module list only for users other than root.
    Write(home.Path() + "/.config/pkcs11/modules/softhsm.module", "module: " TOKENCERT_SOFTHSM "\n");
    Shell("chmod -R a+rwX " + Quoted(home.Path()) + " " +
          Quoted(std::filesystem::path(token.Folder()).parent_path().string()));
    ExpectWritten(Run({.environment = {"HOME=" + home.Path()}, .unprivileged = true}));
}
}  // namespace
