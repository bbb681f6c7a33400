// SPDX-License-Identifier: Apache-2.0
// A run started without HOME or the XDG variables, as a service or `env -i` starts it, finds
// the user's folders through the user database.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Program.h"
#include "TestToken.h"

namespace fs = std::filesystem;

namespace {
// The home the user database names for the user the test runs as.
std::string DatabaseHome()
{
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The files in folder whose names start with prefix.
std::vector<fs::path> FilesStartingWith(const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::path> files;
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(folder, none))
        if (entry.path().filename().string().starts_with(prefix))
            files.push_back(entry.path());
    return files;
}
}  // namespace

TEST(UserHomeRun, WithoutHomeTheRenewalIsWrittenAndTheOldCertificateKeptInTheHomeTheDatabaseNames)
{
    const std::string home = DatabaseHome();
    if (home.empty() || access(home.c_str(), W_OK) != 0)
        GTEST_SKIP() << "the user database names no home this test may write to";
    TTestToken token;
    token.AddKeyWithOldCert("ec256", "k1", "01");
    const std::string kid = token.Issue("k1", token.Folder() + "/k1.cer", 400);
    const std::optional<TBytes> old = token.CertValue("01");
    const std::string serial = TokensListed().at(0).serial;
    const fs::path copies = fs::path(home) / ".local/state/tokencert";

    const TProgramResult result =
        TProgram({"/c", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/p", TTestToken::Pin},
                 {.environment = {"HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}})
            .Finish();

    const std::vector<fs::path> kept = FilesStartingWith(copies, serial + "_");
    std::vector<TBytes> values;
    for (const fs::path& file : kept) {
        values.push_back(ReadFile(file));
        fs::remove(file);
    }
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(token.CertValue(kid));
    EXPECT_EQ(values, std::vector<TBytes>{*old});
}
