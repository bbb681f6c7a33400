// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Program.h"
#include "TestToken.h"
#include "app/ModuleChoice.h"

namespace {
// The program in console mode without /m, the module named by the user's setting or found
// through p11-kit, writing k1's new certificate.
class ModuleFound : public ::testing::Test {
public:
    // Each test starts with k1 holding an old certificate and a newly issued one waiting in the
    // token's folder; kid is what the written certificate is checked by.
    void SetUp() override
    {
        token.AddKeyWithOldCert("ec256", "k1", "01");
        kid = token.Issue("k1", token.Folder() + "/k1.cer", 400);
    }

    // Console mode without /m, so the module must come from a setting or p11-kit.
    std::vector<std::string> Params() const { return {"/c", "/a", "/f", token.Folder(), "/p", TTestToken::Pin}; }

    TProgramResult Run(const TStart& start) const { return TProgram(Params(), start).Finish(); }

    void Write(const std::filesystem::path& file, const std::string& text) const
    {
        // The config paths under home do not exist yet, so their folders are created first.
        std::filesystem::create_directories(file.parent_path());
        WriteFile(file, TBytes(text.begin(), text.end()));
    }

    // A module registered in the user's own module list, which p11-kit reads only for users
    // other than root: the program runs as another user, who must reach the token's folder.
    void Register(const std::string& name, const std::string& module) const
    {
        Write(home.Path() + "/.config/pkcs11/modules/" + name + ".module", "module: " + module + "\n");
        // Opening home and the token folder's parent to all lets the unprivileged user read the
        // module list and reach the token files.
        Shell("chmod -R a+rwX " + Quoted(home.Path()) + " " +
              Quoted(std::filesystem::path(token.Folder()).parent_path().string()));
    }

    // The first proxy place that is a regular file, or empty if none; the expected error text
    // names this path.
    static std::string ProxyPlace()
    {
        for (const std::string& place : P11KitProxyPlaces())
            if (std::filesystem::is_regular_file(place))
                return place;
        return {};
    }

    void ExpectWritten(const TProgramResult& result) const
    {
        EXPECT_EQ(result.status, 0) << result.err;
        // Success needs status 0, the success line ending the output, and the token's certificate
        // equal byte for byte to the file.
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
    // The message names the module, where it came from and how to name another, then the loader's
    // own English text.
    EXPECT_EQ(result.err,
              "Не вдається завантажити бібліотеку PKCS#11 /no/such/module.so\nЗвідки: налаштування " + file +
                  ", рядок 2.\nВкажіть модуль токена параметром /m або рядком module=ШЛЯХ у файлі " + file +
                  ".\nUnable to locate/load PKCS#11 library: /no/such/module.so\n");

    // The macro joins the literals at compile time; pointing the same setting at SoftHSM2 makes
    // the same run succeed.
    Write(file, "# my token\nmodule = " TOKENCERT_SOFTHSM "\n");
    ExpectWritten(Run({.environment = {"XDG_CONFIG_HOME=" + home.Path()}}));
}

TEST_F(ModuleFound, P11KitReachesTheModulesRegisteredWithIt)
{
    Register("softhsm", TOKENCERT_SOFTHSM);
    // With neither /m nor XDG_CONFIG_HOME, p11-kit supplies the module from the registration under
    // HOME.
    ExpectWritten(Run({.environment = {"HOME=" + home.Path()}, .unprivileged = true}));
}

TEST_F(ModuleFound, P11KitWithoutATokenNamesTheModulesItReachedAndHowToRegisterOne)
{
    TTempDir empty;
    const std::string conf = empty.Path() + "/softhsm2.conf";
    // A SoftHSM2 configuration with an empty token folder leaves the modules p11-kit opens without
    // a token.
    Write(conf, "directories.tokendir = " + empty.Path() + "\n");
    Shell("chmod -R a+rwX " + Quoted(empty.Path()));
    // The fault module is registered as vendor, so the error must list it by name and path.
    Register("vendor", TOKENCERT_FAULT_MODULE);
    const TProgramResult result =
        Run({.environment = {"HOME=" + home.Path(), "SOFTHSM2_CONF=" + conf}, .unprivileged = true});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("Немає підключених токенів або карт\nПідключіть пристрій і повторіть операцію\n"
                                       "Модуль: " +
                                       ProxyPlace() +
                                       "\nЗвідки: p11-kit, що відкриває всі зареєстровані в ньому модулі.\n"
                                       "p11-kit відкрив модулі:\n"))
        << result.err;
    EXPECT_NE(result.err.find("\n  vendor (" TOKENCERT_FAULT_MODULE ")\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("з рядком «module: ШЛЯХ_ДО_МОДУЛЯ»."), std::string::npos) << result.err;
}

// The same token through two modules registered with p11-kit: SoftHSM2's own registration
// and the fault module over it, which describes itself as another library.
TEST_F(ModuleFound, P11KitTwoModulesOneTokenArePickedByTheLibraryDescription)
{
    Register("vendor", TOKENCERT_FAULT_MODULE);
    const std::string counts = home.Path() + "/calls";
    // P11FAULT makes the fault module report another library description; the count file records
    // the calls it receives.
    const std::vector<std::string> environment = {"HOME=" + home.Path(), "P11FAULT=library:Vendor module",
                                                  "P11FAULT_COUNT_FILE=" + counts};
    const auto run = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> params = Params();
        params.insert(params.end(), extra.begin(), extra.end());
        return TProgram(params, {.environment = environment, .unprivileged = true}).Finish();
    };
    // By label the token is ambiguous: the advice gives, for each module, the URI that picks it.
    const TProgramResult ambiguous = run({"/t", "tokencert"});
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_NE(ambiguous.err.find("library-description"), std::string::npos) << ambiguous.err;
    const std::size_t vendorLine = ambiguous.err.find(" — модуль vendor\n");
    ASSERT_NE(vendorLine, std::string::npos) << ambiguous.err;
    // rfind gives the start of the vendor line, so the URI is the text between it and the " —
    // модуль vendor" suffix.
    const std::size_t uriStart = ambiguous.err.rfind('\n', vendorLine) + 1;
    const std::string uri = ambiguous.err.substr(uriStart, vendorLine - uriStart);
    EXPECT_NE(uri.find(";library-description=Vendor%20module"), std::string::npos) << uri;
    EXPECT_NE(ambiguous.err.find(" — модуль softhsm2\n"), std::string::npos) << ambiguous.err;
    // While the label stays ambiguous the run stops before writing.
    EXPECT_FALSE(token.CertValue(kid)) << "nothing is written while the token is not chosen";
    const TProgramResult notFound = run({"/t", "no such token"});
    // An unknown label still lists the tokens found, each with its module.
    EXPECT_NE(notFound.err.find(", модуль vendor\n"), std::string::npos) << notFound.err;

    // /n plans without writing; the plan names the token by the URI and the module as vendor,
    // showing the URI alone picks the fault module.
    const TProgramResult plan = run({"/t", uri, "/n"});
    EXPECT_EQ(plan.status, 0) << plan.err;
    EXPECT_NE(plan.out.find("Токен: " + uri + "\nМодуль: vendor\n"), std::string::npos) << plan.out;

    ExpectWritten(run({"/t", uri}));
    const TBytes calls = ReadFile(counts);
    // A C_CreateObject line in the count file shows the write went through the fault module rather
    // than SoftHSM2's own registration.
    EXPECT_NE(std::string(calls.begin(), calls.end()).find("\nC_CreateObject "), std::string::npos)
        << "the run writes through the module the URI picked";
}
}  // namespace
