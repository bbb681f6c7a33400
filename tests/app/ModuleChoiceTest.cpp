// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "app/FileErrorText.h"
#include "app/ModuleChoice.h"
#include "host/Settings.h"

namespace {
using Args = std::vector<std::string>;

// Turns the string's bytes into TBytes unchanged so fixtures can be written as plain text.
void WriteText(const std::filesystem::path& file, const std::string& text)
{
    WriteFile(file, TBytes(text.begin(), text.end()));
}

// XDG_CONFIG_HOME pointed at a folder of the test's own.
class UserConfig : public ::testing::Test {
public:
    // Points the user's settings place at temp/config before each test; the overwrite flag 1
    // replaces any value inherited from the environment.
    void SetUp() override { setenv("XDG_CONFIG_HOME", (temp.Path() + "/config").c_str(), 1); }
    // Unset so a later test in the same process does not resolve its settings into this test's
    // folder.
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    TTempDir temp;
};

TEST(Settings, ReadsKeyValueLinesWithCommentsAndBlanks)
{
    const TSettings settings = ParseSettings(
        "# the token's module\n\n  module =  /opt/My Token/lib.so  \r\nfolder=/srv/certs\nlog= /var/log/t\n"
        "module=/usr/lib/second.so\n",
        "/etc/tokencert.conf");
    ASSERT_TRUE(settings.module && settings.folder && settings.log);
    // The last line of a key counts.
    EXPECT_EQ(settings.module->value, "/usr/lib/second.so");
    EXPECT_EQ(settings.module->where, "/etc/tokencert.conf, рядок 6");
    EXPECT_EQ(settings.folder->value, "/srv/certs");
    EXPECT_EQ(settings.log->value, "/var/log/t");
    // Empty text yields no module: an absent key stays empty rather than raising an error.
    EXPECT_FALSE(ParseSettings("", "f").module);
}

TEST(Settings, ABadLineIsNamedByFileAndLine)
{
    struct Case {
        std::string text, named;
    };
    // A misspelt key, a line without '=', a key differing only in case and a key with an empty
    // value each throw EBadSetting naming the file, the line number and the key as read.
    for (const Case& c : std::vector<Case>{{"module=/a.so\nmodul=/b.so\n", "(/etc/tokencert.conf, рядок 2): «modul»"},
                                           {"# x\n\nfolder /srv\n", "(/etc/tokencert.conf, рядок 3): «folder /srv»"},
                                           {"Module=/a.so\n", "(/etc/tokencert.conf, рядок 1): «Module»"},
                                           {"module=\n", "(/etc/tokencert.conf, рядок 1): «module»"}}) {
        try {
            ParseSettings(c.text, "/etc/tokencert.conf");
            // Reached only if ParseSettings accepted the text.
            ADD_FAILURE() << c.text;
        } catch (const EBadSetting& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

TEST(Settings, AValueHoldingAControlCharacterIsRefusedByFileAndLine)
{
    // Each control byte is expected as lowercase \xNN; the C2 85 case shows a UTF-8 encoded
    // control is shown byte by byte, and in the folder case the CR inside the value is refused
    // while the one ending the line is dropped.
    const struct {
        std::string text, shown;
    } cases[] = {
        // The module before the NUL would be loaded.
        {std::string("# x\nmodule=/usr/lib/a.so\0/b.so\n", 31),
         "(/etc/tokencert.conf, рядок 2): «module» = «/usr/lib/a.so\\x00/b.so»"},
        {"folder=/srv/\rcerts\r\n", "(/etc/tokencert.conf, рядок 1): «folder» = «/srv/\\x0dcerts»"},
        {"log=/var/log/a\tb\n", "(/etc/tokencert.conf, рядок 1): «log» = «/var/log/a\\x09b»"},
        {"module=/a\x1b[2J.so\n", "(/etc/tokencert.conf, рядок 1): «module» = «/a\\x1b[2J.so»"},
        {"module=/a\xC2\x85.so\n", "(/etc/tokencert.conf, рядок 1): «module» = «/a\\xc2\\x85.so»"},
    };
    for (const auto& c : cases) {
        try {
            ParseSettings(c.text, "/etc/tokencert.conf");
            ADD_FAILURE() << c.shown;
        } catch (const EBadSetting& e) {
            // The whole message is compared, so its wording, quote marks and the CRLF before the
            // hint line must all match.
            EXPECT_EQ(std::string(e.what()),
                      "Значення налаштування містить керівний символ " + c.shown +
                          "\r\nВилучіть із значення символи, показані як \\xNN.");
        }
    }
}

// A FIFO at a settings file would hold the run until someone writes to it.
TEST_F(UserConfig, ASettingsFileThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const std::string userFile = UserSettingsPlace();
    std::filesystem::create_directories(temp.Path() + "/config");
    // The FIFO sits at the exact path both steps open.
    ASSERT_EQ(mkfifo(userFile.c_str(), 0600), 0);
    // SIGALRM after 20 seconds ends the process if a read blocks on the FIFO, so a hang becomes a
    // failure; alarm(0) cancels it once both steps have returned.
    alarm(20);  // a read that waits fails the test
    // Both reading and remembering must refuse the FIFO, each with a THostFileError whose text
    // says it is not a regular file.
    for (const auto& [name, step] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"read", [&] { ReadSettingsFiles("", userFile); }}, {"remember", [] { RememberModule("/opt/m.so"); }}}) {
        try {
            step();
            ADD_FAILURE() << name;
        } catch (const THostFileError& e) {
            EXPECT_EQ(FileErrorText(e), "Не вдалося прочитати файл налаштувань " + userFile + ": це не звичайний файл")
                << name;
        }
    }
    alarm(0);
}

TEST_F(UserConfig, TheModuleComesFromSwitchUserMachineP11KitThenTheDefault)
{
    const std::string machineFile = temp.Path() + "/machine.conf";
    const std::string userFile = UserSettingsPlace();
    // The user's file is XDG_CONFIG_HOME plus "/tokencert.conf", with SetUp having set
    // XDG_CONFIG_HOME to temp/config.
    EXPECT_EQ(userFile, temp.Path() + "/config/tokencert.conf");
    const std::string proxy = temp.Path() + "/p11-kit-proxy.so";
    struct Case {
        Args args;
        std::string machine, user;  // file contents; empty = no file
        bool proxyInstalled;
        TModuleChoice expected;
    };
    // Cases in order of precedence: /m beats both files; the user's file beats the machine's, as
    // /q names no module; the machine's file counts when the user's has no module; then the
    // p11-kit proxy; then the default library name. origin records the source, with file and line.
    const std::vector<Case> cases = {
        {{"/m", "/x/m.so"}, "module=/x/machine.so\n", "module=/x/user.so\n", true, {"/x/m.so", "параметр /m"}},
        {{"/q"},
         "module=/x/machine.so\n",
         "module=/x/user.so\n",
         true,
         {"/x/user.so", "налаштування " + userFile + ", рядок 1"}},
        {{},
         "# admin\nmodule=/x/machine.so\n",
         "folder=/srv\n",
         true,
         {"/x/machine.so", "налаштування " + machineFile + ", рядок 2"}},
        {{}, "folder=/srv\n", "", true, {proxy, "p11-kit, що відкриває всі зареєстровані в ньому модулі"}},
        {{}, "", "", false, {"libQelt5CryptokiD.so", "типова назва модуля"}},
    };
    for (const Case& c : cases) {
        // The same paths serve every case, so the files the previous case wrote are removed first.
        std::filesystem::remove_all(temp.Path() + "/config");
        std::filesystem::remove(machineFile);
        std::filesystem::remove(proxy);
        if (!c.machine.empty())
            WriteText(machineFile, c.machine);
        if (!c.user.empty()) {
            std::filesystem::create_directories(temp.Path() + "/config");
            WriteText(userFile, c.user);
        }
        if (c.proxyInstalled)
            WriteText(proxy, "");
        Args args{"tokencert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The lib64 place is never created, so the proxy case shows ChooseModule falling through
        // to the second place.
        const TModuleChoice choice = ChooseModule(args, ReadSettingsFiles(machineFile, userFile),
                                                  {temp.Path() + "/lib64/p11-kit-proxy.so", proxy});
        EXPECT_EQ(choice.module, c.expected.module);
        EXPECT_EQ(choice.origin, c.expected.origin);
    }
}

TEST(ModuleChoice, P11KitIsLookedForWhereTheSystemKeepsItsLibraries)
{
    // These are the real system places, not temp, so this checks the machine the tests run on.
    const std::vector<std::string> places = P11KitProxyPlaces();
    ASSERT_FALSE(places.empty());
    const bool found = std::any_of(places.begin(), places.end(),
                                   [](const std::string& place) { return std::filesystem::exists(place); });
    // p11-kit-modules is installed for the tests.
    EXPECT_TRUE(found) << places.front();
}

TEST_F(UserConfig, ARememberedModuleReplacesTheUsersModuleLineAndKeepsTheRest)
{
    // With no user file yet, remembering creates it, and its config folder, holding only the
    // module line.
    RememberModule("/opt/first.so");
    const std::string file = UserSettingsPlace();
    EXPECT_EQ(ReadText(file), "module=/opt/first.so\n");
    // A hand-edited file with a comment, other keys and a padded module line in the middle.
    WriteText(file, "# mine\nfolder=/home/me/certs\n module = /opt/first.so\nlog=/tmp/l\n");
    RememberModule("/opt/My Token/second.so");
    // The old module line is dropped where it stood and the new one appended at the end; the other
    // lines keep their order.
    EXPECT_EQ(ReadText(file), "# mine\nfolder=/home/me/certs\nlog=/tmp/l\nmodule=/opt/My Token/second.so\n");
    // Reading back with no machine file shows a value containing a space survives unquoted.
    const TSettings read = ReadSettingsFiles("", file).user;
    ASSERT_TRUE(read.module);
    EXPECT_EQ(read.module->value, "/opt/My Token/second.so");
}
}  // namespace
