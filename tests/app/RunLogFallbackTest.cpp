// SPDX-License-Identifier: Apache-2.0
// The run's log on a record that cannot take the run: the user's own record takes it, and a disk
// that fills up in the middle of a line leaves no line glued to the next.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "JsonLines.h"
#include "TestSupport.h"
#include "app/RunLog.h"

namespace {

// XDG_STATE_HOME pointed at a folder of the test's own.
class StateFolderRecord : public ::testing::Test {
public:
    void SetUp() override { setenv("XDG_STATE_HOME", state.c_str(), 1); }
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }

    TTempDir dir;
    const std::string state = dir.File("state").string();
    const std::string fallback = state + "/tokencert/record.jsonl";
};

void OneTokenRun(TRunLog& log)
{
    log.Start({"/usr/lib/m.so", "/m", "Бухгалтерія", "0A1B", "M", "/certs", false});
    log.End({"Бухгалтерія", "0A1B", 1, 0, 0, "", "anna"});
}

TEST_F(StateFolderRecord, ARecordThatCannotBeOpenedGivesWayToTheUsersOwn)
{
    const std::string record = dir.File("missing/run.jsonl").string();
    TRunLog log(record);
    OneTokenRun(log);

    EXPECT_EQ(log.Moved(),
              "Не вдалося відкрити для дописування журнал " + record +
                  ": немає такого файлу або папки (No such file or directory)\r\n"
                  "Журнал цього запуску ведеться у файлі " +
                  fallback + " — повідомте адміністратора.");
    EXPECT_EQ(log.Moved(), "") << "told once";
    EXPECT_EQ(log.Unreported(), "");
    const TParsed parsed = ParseJsonLines(fallback);
    EXPECT_EQ(parsed.at("1.event"), R"("start")");
    EXPECT_EQ(parsed.at("2.event"), R"("end")");
    struct stat st { };
    ASSERT_EQ(stat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
}

TEST_F(StateFolderRecord, WithoutEitherRecordNothingStarts)
{
    const std::string record = dir.File("missing/run.jsonl").string();
    WriteFile(state, TBytes{'x'});  // a file where the state folder belongs
    try {
        TRunLog log(record);
        FAIL() << "opened";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Не вдалося відкрити для дописування журнал " + record +
                      ": немає такого файлу або папки (No such file or directory)\r\n"
                      "Не вдалося створити папку " +
                      state +
                      "/tokencert: частина шляху не "
                      "є папкою (Not a directory)");
    }
}

// The record on a small file system of its own (share) that fills up in the middle of a line;
// the state folder's record and what the runs said are left in dir.
int RunsOnAFullDisk(const TTempDir& dir, const std::string& share, const std::string& fallbackPlace)
{
    setenv("XDG_STATE_HOME", fallbackPlace.c_str(), 1);
    const std::string record = share + "/run.jsonl", filler = share + "/filler";
    // An earlier run's line that leaves a little room in its last page, then the disk filled.
    const std::string earlier = "{\"pad\":\"" + std::string(8192 - 100 - 11, 'p') + "\"}\n";
    WriteFile(record, TBytes(earlier.begin(), earlier.end()));
    const int fill = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (write(fill, block.data(), block.size()) > 0) { }
    while (write(fill, block.data(), 1) > 0) { }
    close(fill);
    std::string said;
    {
        TRunLog log(record);
        OneTokenRun(log);
        said = log.Moved() + "|" + log.Unreported();
    }
    unlink(filler.c_str());
    {
        TRunLog log(record);
        OneTokenRun(log);
        said += "|" + log.Moved() + "|" + log.Unreported();
    }
    WriteFile(dir.File("said"), TBytes(said.begin(), said.end()));
    std::filesystem::copy_file(record, dir.File("record-after.jsonl"));
    return 0;
}

TEST_F(StateFolderRecord, ADiskFullInTheMiddleOfALineLeavesNoLineGluedToTheNext)
{
    const std::string share = dir.File("share").string();
    std::filesystem::create_directories(share);
    const int status = RunOnOwnDisk(share, "64k", [&] { return RunsOnAFullDisk(dir, share, state); });
    if (status == NoOwnDisk)
        GTEST_SKIP() << "no private mount namespace here (needs root)";
    ASSERT_EQ(status, 0);

    const std::string record = share + "/run.jsonl";
    EXPECT_EQ(ReadText(dir.File("said")),
              "Не вдалося дописати журнал " + record +
                  ": немає місця на пристрої (No space left on device)\r\n"
                  "Журнал цього запуску ведеться у файлі " +
                  fallback + " — повідомте адміністратора.|||");
    // Every line of the record parses: the earlier run's, then the second run's own.
    const TParsed parsed = ParseJsonLines(dir.File("record-after.jsonl"));
    EXPECT_EQ(parsed.count("1.pad"), 1U);
    EXPECT_EQ(parsed.at("2.event"), R"("start")");
    EXPECT_EQ(parsed.at("3.event"), R"("end")");
    EXPECT_EQ(parsed.count("4.event"), 0U);
    // The first run, whole, in the user's own record.
    const TParsed kept = ParseJsonLines(fallback);
    EXPECT_EQ(kept.at("1.event"), R"("start")");
    EXPECT_EQ(kept.at("2.event"), R"("end")");
    EXPECT_EQ(kept.count("3.event"), 0U);
}
}  // namespace
