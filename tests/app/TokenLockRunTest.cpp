// SPDX-License-Identifier: Apache-2.0
// The lock per token as runs of the program meet it: one for every user of the machine,
// whatever the environment, that nothing planted at its path can stop or redirect, and that
// leaves no files behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Program.h"
#include "TestToken.h"
#include "host/UserHome.h"
#include "p11/Pkcs11Library.h"
#include "p11/Pkcs11Token.h"
#include "token/TokenLockKey.h"
#include "token/TokenOps.h"

namespace fs = std::filesystem;

namespace {
constexpr uid_t Nobody = 65534;
// A user of these tests' own, without a home, for whom a test provides a runtime folder.
constexpr uid_t RuntimeUser = 65533;
const std::string Written = "Сертифікат успішно записаний";
const std::string Busy = "Токен зайнятий іншим запуском програми\nДочекайтеся його завершення і повторіть операцію\n";
const std::string NoLock = "Не вдається захистити токен від одночасного запуску програми\nЗамок токена недоступний ні "
                           "для всіх користувачів, ні для цього користувача\n";
const std::string OwnLockOnly =
    "Спільний замок токена недоступний, тому токен захищено лише від інших запусків цього користувача";

// A token with one key pair and its renewal in the folder; every run has a temporary folder
// (TMPDIR) and a runtime folder (XDG_RUNTIME_DIR) of its own.
struct TLockedRun {
    TLockedRun()
    {
        token.AddKeyWithOldCert("ec256", "k1", "01");
        token.Issue("k1", token.Folder() + "/k1.cer", 400);
        std::unique_ptr<TPKCS11Library> lib;
        const std::vector<TTokenEntry> entries = LoadTokenList(lib, TOKENCERT_SOFTHSM);
        lockName = TokenLockKey(*lib->GetSlotByArrayIdx(entries.at(0).slotIndex).GetToken()) + ".lock";
        fs::create_directory(Runtime());
        fs::permissions(Runtime(), fs::perms::owner_all);
    }
    ~TLockedRun()
    {
        std::error_code ignored;
        for (const std::string& path : LockPaths())
            fs::remove_all(path, ignored);
        if (!runtimeFolder.empty())
            fs::remove_all(runtimeFolder, ignored);
    }

    std::string Runtime() const { return places.Path() + "/runtime"; }
    std::string Temporary() const { return places.Path() + "/tmp"; }
    // Where a lock file of the token might be sought: the machine's lock folder, the
    // temporary folder, the runtime folders of the user, then the user's home.
    std::vector<std::string> LockPaths() const
    {
        return {"/run/lock/" + lockName, Temporary() + "/" + lockName, Runtime() + "/" + lockName,
                "/run/user/" + std::to_string(getuid()) + "/" + lockName, UserLockInHome()};
    }
    // The user's own lock where the system keeps no runtime folder for the user.
    std::string UserLockInHome() const { return UserHome() + "/.cache/tokencert/" + lockName; }

    // The token, its folder and the runs' folders usable by the user nobody, who then owns
    // the runtime folder.
    void OpenToNobody()
    {
        for (const fs::path& top : {fs::path(token.Folder()).parent_path(), fs::path(places.Path())}) {
            Shell("chmod -R a+rwX " + Quoted(top.string()));
        }
        if (chown(Runtime().c_str(), Nobody, Nobody) != 0)
            throw std::runtime_error("cannot hand the runtime folder to nobody");
        fs::permissions(Runtime(), fs::perms::owner_all);
    }

    TStart Start(const std::string& temporary, bool unprivileged = false, bool onTerminal = false) const
    {
        return {.onTerminal = onTerminal,
                .environment = {"TMPDIR=" + temporary, "XDG_RUNTIME_DIR=" + Runtime()},
                .unprivileged = unprivileged};
    }
    // The same as RuntimeUser, with the runtime folder the system would keep for that user.
    TStart StartWithRuntimeFolder(const std::string& temporary)
    {
        runtimeFolder = "/run/user/" + std::to_string(RuntimeUser);
        fs::create_directories(runtimeFolder);
        if (chown(runtimeFolder.c_str(), RuntimeUser, RuntimeUser) != 0)
            throw std::runtime_error("cannot hand a runtime folder to the test's user");
        fs::permissions(runtimeFolder, fs::perms::owner_all);
        TStart start = Start(temporary, true);
        start.user = RuntimeUser;
        return start;
    }
    std::vector<std::string> Params(bool withPin = true) const
    {
        std::vector<std::string> params{"/c", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder()};
        if (withPin) {
            params.push_back("/p");
            params.push_back(TTestToken::Pin);
        }
        return params;
    }
    TProgramResult Run(const TStart& start) const { return TProgram(Params(), start).Finish(); }

    TTestToken token;
    TTempDir places;
    std::string lockName;
    std::string runtimeFolder;  // made for RuntimeUser, removed at the end
};

// A run that wrote the renewal, first saying so when it kept off only the user's own runs.
void ExpectWritten(const TProgramResult& result, bool ownLockOnly)
{
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with(Written + "\n")) << result.out;
    EXPECT_EQ(result.out.starts_with(ConsoleTokenLine() + OwnLockOnly + "\n"), ownLockOnly) << result.out;
}

void SkipUnlessRoot()
{
    if (getuid() != 0)
        GTEST_SKIP() << "runs the program as another user";
}
}  // namespace

TEST(TokenLockRun, AnythingPlantedAtTheLockPathNeitherStopsNorRedirectsTheRun)
{
    const struct {
        const char* name;
        std::function<void(const std::string& path, const std::string& target)> plant;
    } plants[] = {
        {"symbolic link", [](const std::string& path, const std::string& target) { fs::create_symlink(target, path); }},
        {"FIFO", [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
        {"folder", [](const std::string& path, const std::string&) { fs::create_directory(path); }},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.name);
        TLockedRun run;
        fs::create_directory(run.Temporary());
        const std::vector<std::string> paths = run.LockPaths();
        // The runtime folders stay clean: the run falls back on them.
        for (std::size_t i = 0; i < 2; ++i)
            plant.plant(paths[i], run.places.Path() + "/target" + std::to_string(i));

        ExpectWritten(run.Run(run.Start(run.Temporary())), true);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_FALSE(fs::exists(run.places.Path() + "/target" + std::to_string(i))) << "the link was followed";
    }
}

TEST(TokenLockRun, AFileAnotherUserLeftLetsTheRunGoOn)
{
    SkipUnlessRoot();
    const struct {
        const char* name;
        fs::perms mode;
        bool ownLockOnly;
    } files[] = {
        {"readable", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
         false},
        {"unreadable", fs::perms::owner_read | fs::perms::owner_write, true},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        TLockedRun run;
        fs::create_directory(run.Temporary());
        run.OpenToNobody();
        const std::vector<std::string> paths = run.LockPaths();
        for (std::size_t i = 0; i < 2; ++i) {
            std::ofstream(paths[i]).put('\n');
            fs::permissions(paths[i], file.mode);
        }

        // Kept off the machine's lock, the run takes its user's own in the runtime folder.
        ExpectWritten(run.Run(run.StartWithRuntimeFolder(run.Temporary())), file.ownLockOnly);
    }
}

TEST(TokenLockRun, WithNoLockToBeHadTheRunLeavesTheTokenAlone)
{
    SkipUnlessRoot();
    TLockedRun run;
    fs::create_directory(run.Temporary());
    run.OpenToNobody();
    // nobody has no home; links stand at the machine's lock and in nobody's runtime folder.
    for (const std::string& path : {run.LockPaths()[0], run.LockPaths()[2]})
        fs::create_symlink(run.places.Path() + "/target", path);
    const std::vector<std::string> before = run.token.Objects();

    const TProgramResult result = run.Run(run.Start(run.Temporary(), true));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, NoLock);
    EXPECT_EQ(run.token.Objects(), before);
}

TEST(TokenLockRun, FifosAtTheMachinesAndTheUsersLockLeaveTheTokenAlone)
{
    TLockedRun run;
    fs::create_directory(run.Temporary());
    const std::string userLock =
        fs::exists("/run/user/" + std::to_string(getuid())) ? run.LockPaths()[3] : run.UserLockInHome();
    fs::create_directories(fs::path(userLock).parent_path());
    for (const std::string& path : {run.LockPaths()[0], userLock})
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
    const std::vector<std::string> before = run.token.Objects();

    const TProgramResult result = run.Run(run.Start(run.Temporary()));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, NoLock);
    EXPECT_EQ(run.token.Objects(), before);
}

TEST(TokenLockRun, OneRunAtATimeForEveryUserWhateverTheTemporaryFolder)
{
    const struct {
        const char* name;
        bool firstByNobody;
    } cases[] = {{"same user", false}, {"another user", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.firstByNobody && getuid() != 0)
            continue;
        TLockedRun run;
        const std::string firstTemporary = run.places.Path() + "/tmp-first";
        fs::create_directory(firstTemporary);
        fs::create_directory(run.Temporary());
        if (c.firstByNobody)
            run.OpenToNobody();
        // The first run holds the token while it waits at the PIN prompt.
        TProgram first(run.Params(false), run.Start(firstTemporary, c.firstByNobody, true));
        first.WaitForError(TTestToken::PinPrompt);
        const TProgramResult second = run.Run(run.Start(run.Temporary()));
        first.Type(std::string(TTestToken::Pin) + "\r");
        const TProgramResult firstResult = first.Finish();

        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.err, Busy);
        EXPECT_EQ(firstResult.status, 0) << firstResult.err;
    }
}

TEST(TokenLockRun, RunsOfOneUserTakeOneLockWhateverTheEnvironmentNamesAsTheirRuntimeFolder)
{
    TLockedRun run;
    fs::create_directory(run.Temporary());
    // The machine's lock cannot be had: another user's folder stands at its path.
    const std::string machineLock = run.LockPaths()[0];
    fs::create_directory(machineLock);
    if (getuid() == 0) {
        ASSERT_EQ(chown(machineLock.c_str(), Nobody, Nobody), 0);
    }
    // The first run, started in a session that names a runtime folder, holds the token at
    // the PIN prompt; the second, as from a service or cron, names none.
    TProgram first(run.Params(false), run.Start(run.Temporary(), false, true));
    first.WaitForError(TTestToken::PinPrompt);
    const TProgramResult second = run.Run({.environment = {"TMPDIR=" + run.Temporary(), "XDG_RUNTIME_DIR"}});
    first.Type(std::string(TTestToken::Pin) + "\r");
    const TProgramResult firstResult = first.Finish();

    EXPECT_EQ(second.status, 1) << second.out;
    EXPECT_EQ(second.err, Busy);
    EXPECT_EQ(firstResult.status, 0) << firstResult.err;
}

TEST(TokenLockRun, AMissingOrReadOnlyTemporaryFolderDoesNotMatter)
{
    SkipUnlessRoot();
    const struct {
        const char* name;
        bool made;
    } cases[] = {{"missing", false}, {"read-only", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLockedRun run;
        if (c.made)
            fs::create_directory(run.Temporary());
        run.OpenToNobody();
        if (c.made)
            fs::permissions(run.Temporary(),
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);

        ExpectWritten(run.Run(run.Start(run.Temporary(), true)), false);
    }
}

TEST(TokenLockRun, RunsLeaveNoLockFileBehind)
{
    TLockedRun run;
    fs::create_directory(run.Temporary());
    EXPECT_EQ(run.Run(run.Start(run.Temporary())).status, 0);
    // Nothing new to write then.
    EXPECT_EQ(run.Run(run.Start(run.Temporary())).status, 2);
    for (const std::string& path : run.LockPaths())
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
}
