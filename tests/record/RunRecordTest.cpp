// SPDX-License-Identifier: Apache-2.0
// The run's record: JSON Lines read back by Python's JSON parser, lines of two processes
// appending at once, the file it creates, the text when it cannot, and a line cut short.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <regex>
#include <sstream>

#include "JsonLines.h"
#include "TestSupport.h"
#include "record/JsonObject.h"
#include "record/JsonRead.h"
#include "record/RunRecord.h"
#include "record/ThisMachine.h"
#include "common/Version.h"

namespace {

TEST(JsonStringTest, EscapesWhatJsonRequiresAndReplacesWhatIsNotUtf8)
{
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", R"("")"},
        {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
        {"a\r\nb\tc", R"("a\r\nb\tc")"},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"Ключ «Підпис» €𝄞", "\"Ключ «Підпис» €𝄞\""},
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},                       // a byte never in UTF-8
        {"\xD0", "\"\xEF\xBF\xBD\""},  // cut short at the end
        {"\xD0"
         "A",
         "\"\xEF\xBF\xBD"
         "A\""},                                                                       // cut short by a lone byte
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                  // overlong "/"
        {"\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong, three bytes
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // past U+10FFFF
        {"\x80", "\"\xEF\xBF\xBD\""},                                                  // a continuation byte alone
    };
    // Each byte of an overlong, surrogate or out-of-range sequence becomes its own U+FFFD, so four
    // bytes give four. A valid lead byte cut short gives one, and the byte after it, like "A", is
    // read again as the start of a character. A failure prints the input in hex.
    for (const auto& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << HexDigits(TBytes(c.text.begin(), c.text.end()));
}

TEST(LocalTimeTextTest, NamesTheLocalTimeWithItsOffset)
{
    // The string getenv points at can be overwritten by the setenv calls below, so the zone is
    // copied into savedZone first.
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved != nullptr ? saved : "";
    // The zones are POSIX TZ rules, where the offset's sign is the reverse of the one printed, so
    // "EET-2" means two hours east of UTC.
    const struct {
        const char* zone;
        std::time_t moment;
        const char* text;
    } cases[] = {
        {"EET-2EEST,M3.5.0/3,M10.5.0/4", 1797509109, "2026-12-17T14:05:09+02:00"},  // 12:05:09 UTC
        {"EET-2EEST,M3.5.0/3,M10.5.0/4", 1781697909, "2026-06-17T15:05:09+03:00"},  // summer time
        {"UTC0", 1797509109, "2026-12-17T12:05:09+00:00"},
        {"<-0330>3:30", 1797509109, "2026-12-17T08:35:09-03:30"},
        {"<+0545>-5:45", 1797509109, "2026-12-17T17:50:09+05:45"},
        {"<+14>-14", 1797509109, "2026-12-18T02:05:09+14:00"},  // the next day
    };
    // Worked: 1797509109 is 12:05:09 UTC. "EET-2EEST" gives 14:05:09+02:00, "<-0330>3:30" gives
    // 08:35:09-03:30, and "<+14>-14" passes midnight to 02:05:09+14:00.
    for (const auto& c : cases) {
        setenv("TZ", c.zone, 1);
        // tzset makes the C library read the new TZ instead of keeping the zone it loaded earlier.
        tzset();
        EXPECT_EQ(LocalTimeText(c.moment), c.text) << c.zone;
    }
    // Restored so later tests see the zone they started with; a TZ that was unset is unset again,
    // not set to an empty value.
    if (saved != nullptr)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(RunRecordTest, EveryEventIsOneJsonObjectOnItsOwnLine)
{
    TTempDir dir;
    const auto file = dir.File("run.jsonl");
    WriteFile(file, TBytes{'{', '}', '\n'});  // a line of an earlier run stays
    {
        // The record goes out of scope at the end of this block, before the file is parsed.
        TRunRecord record(file.string());
        // The fields become module, moduleFrom, tokenLabel, tokenSerial and tokenModel; as the
        // sweep test shows, the last two become folder and planOnly.
        record.Start({"/usr/lib/softhsm/libsofthsm2.so", "/m", "Токен \"A\"", "0123", "SoftHSM v2", "/certs", false});
        // A newline in keyLabel and a backslash in subject check escaping inside the members.
        record.Decision({"Ключ\nпідпису",
                         {0x01, 0xAB},
                         "/certs/new.cer",
                         "CN=Іван\\Петренко",
                         {0x00, 0xFF, 0x10},
                         "2027-01-31",
                         "write",
                         "пізніший notAfter",
                         "2026-01-31"});
        // Byte fields come out as uppercase hex: {0xDE, 0xAD} becomes "DEAD", as {0x01, 0xAB}
        // above becomes "01AB".
        record.Write({"Ключ", {0x01}, {0xDE, 0xAD}, true, "CKA_ID лише для читання", "/state/old.cer"});
        record.Error(
            {"write", 0x150, "CKR_DEVICE_MEMORY", "Помилка запису сертифіката:CKR_DEVICE_MEMORY\r\nКод: 0x00000150"});
        // An error with no return value writes rv as null and rvName as an empty string.
        record.Error({"folder", std::nullopt, "", "Папку з сертифікатами не знайдено: /certs"});
        // The 0xFF byte, which is not UTF-8, is written as U+FFFD, as JsonString does.
        record.End({"Токен \"A\"", "0123", 1, 2, 1, "bad\xFFtext", "anna"});
    }
    // The parsed map is keyed "line.member", and each value keeps its JSON form, so strings keep
    // their quotes while numbers and null do not.
    const TParsed parsed = ParseJsonLines(file);
    const std::map<std::string, std::string> expected = {
        {"2.event", R"("start")"},
        {"2.version", "\"" TOKENCERT_VERSION "\""},
        {"2.module", R"("/usr/lib/softhsm/libsofthsm2.so")"},
        {"2.moduleFrom", R"("/m")"},
        {"2.tokenLabel", R"("Токен \"A\"")"},
        {"2.tokenSerial", R"("0123")"},
        {"2.tokenModel", R"("SoftHSM v2")"},
        {"2.user", "\"" + std::string(getpwuid(geteuid())->pw_name) + "\""},
        {"2.host", "\"" + HostName() + "\""},
        {"3.event", R"("decision")"},
        {"3.keyLabel", R"("Ключ\nпідпису")"},
        {"3.keyId", R"("01AB")"},
        {"3.file", R"("/certs/new.cer")"},
        {"3.subject", R"("CN=Іван\\Петренко")"},
        {"3.serialNumber", R"("00FF10")"},
        {"3.notAfter", R"("2027-01-31")"},
        {"3.decision", R"("write")"},
        {"3.reason", R"("пізніший notAfter")"},
        {"4.event", R"("write")"},
        {"4.oldId", R"("01")"},
        {"4.newId", R"("DEAD")"},
        {"4.keptId", "true"},
        {"4.keptWhy", R"("CKA_ID лише для читання")"},
        {"4.savedFile", R"("/state/old.cer")"},
        {"5.event", R"("error")"},
        {"5.step", R"("write")"},
        {"5.rv", "336"},
        {"5.rvName", R"("CKR_DEVICE_MEMORY")"},
        {"5.text", R"("Помилка запису сертифіката:CKR_DEVICE_MEMORY\r\nКод: 0x00000150")"},
        {"6.rv", "null"},
        {"6.rvName", R"("")"},
        {"7.event", R"("end")"},
        {"7.written", "1"},
        {"7.notWritten", "2"},
        {"7.status", "1"},
        {"7.error", "\"bad\uFFFDtext\""},
    };
    // A member missing from the parsed file shows as "(none)" instead of throwing from at().
    for (const auto& [key, value] : expected)
        EXPECT_EQ(parsed.count(key) ? parsed.at(key) : "(none)", value) << key;
    // The earlier line keeps no event member, since it is left as it was.
    EXPECT_EQ(parsed.count("1.event"), 0U);
    for (int line = 2; line <= 7; ++line) {
        const std::string n = std::to_string(line);
        EXPECT_EQ(parsed.at(n + ".run"), parsed.at("2.run")) << "one run's lines share its identifier";
        // Every line carries a local time to the second with a ±hh:mm offset, the form
        // LocalTimeText gives.
        EXPECT_TRUE(
            std::regex_match(parsed.at(n + ".time"), std::regex(R"("\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[-+]\d\d:\d\d")")))
            << parsed.at(n + ".time");
    }
}

TEST(RunRecordTest, TwoProcessesAppendingAtOnceNeverTearOrMixTheirLines)
{
    TTempDir dir;
    const auto file = dir.File("shared.jsonl");
    // Each child writes 400 decisions with 20000-character subjects, so any interleaving of two
    // writes would break a line.
    constexpr int kLines = 400;
    // Long lines, so that a line written in pieces would show.
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        // Both children run at once against the same path, each with its own TRunRecord and so its
        // own run identifier.
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            TRunRecord record(file.string());
            const std::string subject(20000, child == 0 ? 'a' : 'b');
            for (int i = 0; i < kLines; ++i)
                record.Decision({std::to_string(i), {}, "", subject, {}, "", "write", "", ""});
            // _exit skips exit handlers and stdio buffers copied from the parent, so the child
            // does nothing but its writes.
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const TParsed parsed = ParseJsonLines(file);
    std::map<std::string, int> linesOfRun;
    std::map<std::string, std::string> subjectOfRun;
    // Each of the 800 lines must parse, with a run and a subject made wholly of one child's
    // letter.
    for (int line = 1; line <= 2 * kLines; ++line) {
        const std::string n = std::to_string(line);
        ASSERT_EQ(parsed.count(n + ".run"), 1U) << "line " << n;
        const std::string run = parsed.at(n + ".run");
        ++linesOfRun[run];
        const std::string subject = parsed.at(n + ".subject");
        EXPECT_TRUE(subject == "\"" + std::string(20000, 'a') + "\"" ||
                    subject == "\"" + std::string(20000, 'b') + "\"")
            << "line " << n;
        // emplace keeps the first subject seen for a run, so a run whose lines carried both
        // letters fails here.
        EXPECT_EQ(subjectOfRun.emplace(run, subject).first->second, subject) << "line " << n;
    }
    // No line comes after the 800, and there are exactly two run identifiers with 400 lines each.
    EXPECT_EQ(parsed.count(std::to_string(2 * kLines + 1) + ".run"), 0U);
    ASSERT_EQ(linesOfRun.size(), 2U);
    for (const auto& [run, lines] : linesOfRun)
        EXPECT_EQ(lines, kLines) << run;
}

TEST(RunRecordTest, ANewFileIsReadableByTheOwnerAndGroupAlone)
{
    TTempDir dir;
    const auto file = dir.File("new.jsonl");
    // With umask 0 nothing is masked, so the 0640 read back is the mode the record itself asks
    // for.
    const mode_t saved = umask(0);
    {
        TRunRecord record(file.string());
    }
    // Restored before any assertion, so a failure cannot leave the process with umask 0.
    umask(saved);
    struct stat st { };
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640U);
}

TEST(RunRecordTest, AFileThatCannotBeOpenedIsNamedWithTheSystemsReason)
{
    TTempDir dir;
    // The folder "missing" is never created, so opening a file inside it fails with ENOENT.
    const std::string path = dir.File("missing/run.jsonl").string();
    try {
        TRunRecord record(path);
        FAIL() << "opened " << path;
    } catch (const THostFileError& error) {
        EXPECT_EQ(error.Action(), TFileAction::OpenForAppend);
        EXPECT_EQ(error.Path(), path);
        EXPECT_EQ(error.Fault(), TFileFault::System);
        EXPECT_EQ(error.Code(), ENOENT);
    }
}
// A run over every token shares one "run": each line between a start and its end names that
// start's token, and none after the end.
TEST(RunRecordTest, EveryLineOfATokensRunNamesTheToken)
{
    TTempDir dir;
    const auto file = dir.File("sweep.jsonl");
    {
        TRunRecord record(file.string());
        for (const char* serial : {"A1", "B2"}) {
            record.Start({"m.so", "/m", std::string("Токен ") + serial, serial, "model", "/certs", true});
            record.Certificate({"k1", {0x01}, "Іван", {0x0F}, "2026-01-01", "2027-01-01", 14});
            record.Decision({"k1", {0x01}, "k1.cer", "Іван", {0x10}, "2028-01-01", "write", "", "2026-12-01"});
            record.Warning({"Сертифікат «Іван» …", "k1"});
            record.PinRefused({"login", 0xA0, "CKR_PIN_INCORRECT", "Помилка: Неправильний ПІН-код"});
            record.PinCancelled("Введення ПІН-коду скасовано.");
            record.End({std::string("Токен ") + serial, serial, 0, 1, 1, "Введення ПІН-коду скасовано.", "anna"});
        }
        // Written after both Ends, so it must carry no token.
        record.Error({"", std::nullopt, "", "after the runs"});
    }
    const TParsed parsed = ParseJsonLines(file);
    for (int line = 1; line <= 14; ++line) {
        const std::string n = std::to_string(line), serial = line <= 7 ? "A1" : "B2";
        // A line without the member shows as "(none)" and fails, so each of the 14 lines must
        // carry both the serial and the label of its own token.
        EXPECT_EQ(parsed.count(n + ".tokenSerial") ? parsed.at(n + ".tokenSerial") : "(none)", '"' + serial + '"') << n;
        EXPECT_EQ(parsed.count(n + ".tokenLabel") ? parsed.at(n + ".tokenLabel") : "(none)", "\"Токен " + serial + '"')
            << n;
    }
    EXPECT_EQ(parsed.count("15.tokenSerial"), 0U);
    const std::map<std::string, std::string> expected = {
        {"1.folder", R"("/certs")"},
        {"1.planOnly", "true"},
        {"2.event", R"("certificate")"},
        {"2.keyId", R"("01")"},
        {"2.subject", R"("Іван")"},
        {"2.serialNumber", R"("0F")"},
        {"2.notBefore", R"("2026-01-01")"},
        {"2.notAfter", R"("2027-01-01")"},
        {"2.daysLeft", "14"},
        {"3.notBefore", R"("2026-12-01")"},
        {"3.notAfter", R"("2028-01-01")"},
        {"4.event", R"("warning")"},
        {"4.keyLabel", R"("k1")"},
        {"4.text", R"("Сертифікат «Іван» …")"},
        {"5.event", R"("pin-refused")"},
        {"5.step", R"("login")"},
        {"5.rv", "160"},
        {"5.rvName", R"("CKR_PIN_INCORRECT")"},
        {"6.event", R"("pin-cancelled")"},
        {"6.text", R"("Введення ПІН-коду скасовано.")"},
        {"7.event", R"("end")"},
        {"7.error", R"("Введення ПІН-коду скасовано.")"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(parsed.count(key) ? parsed.at(key) : "(none)", value) << key;
}

// What the record writes reads back member by member; a line that is not one object of such
// members reads as nothing.
TEST(JsonReadTest, ReadsBackWhatTheRecordWritesAndRefusesTheRest)
{
    // Holds a quote, a backslash, CR LF, a tab, a raw control byte, a four-byte character and
    // markup, so each escape the writer makes is read back.
    const std::string text = "Ключ \"A\"\\\r\n\t\x01 €𝄞 <b>";
    const std::string line =
        TJsonObject().Text("text", text).Number("n", -42).Flag("yes", true).Flag("no", false).Null("none").Line();
    const auto read = ReadJsonObject(line);
    ASSERT_TRUE(read.has_value()) << line;
    EXPECT_EQ(read->at("text").text, text);
    EXPECT_EQ(read->at("n").number, -42);
    EXPECT_EQ(read->at("yes").kind, TJsonValue::TKind::Flag);
    // A flag reads with kind Flag and number 1 for true, 0 for false.
    EXPECT_EQ(read->at("yes").number, 1);
    EXPECT_EQ(read->at("no").number, 0);
    EXPECT_EQ(read->at("none").kind, TJsonValue::TKind::Null);
    const struct {
        std::string line;
        std::optional<std::string> text;  // the member "t", none for a line refused
    } cases[] = {
        {R"({"t":"\u0416\ud834\udd1e\/"})", "Ж𝄞/"},
        {R"({"t":"\ud834"})", "\xEF\xBF\xBD"},  // a lone surrogate
        {R"( { "t" : "a" } )", "a"},
        {R"({"t":"a")", std::nullopt},
        {R"({"t":"a"} x)", std::nullopt},
        {R"({"t":"a\q"})", std::nullopt},
        {R"({"t":"\u12G4"})", std::nullopt},
        {"{\"t\":\"a\tb\"}", std::nullopt},  // a raw control character
        {R"({"t":{"nested":1}})", std::nullopt},
        {R"(["t"])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto object = ReadJsonObject(c.line);
        EXPECT_EQ(object.has_value(), c.text.has_value()) << c.line;
        // at() is called only when the line was both read and meant to be read, so a wrong refusal
        // or acceptance shows in the has_value check alone.
        if (object && c.text) {
            EXPECT_EQ(object->at("t").text, *c.text) << c.line;
        }
    }
}

TEST(RunRecordTest, ALineCutShortIsEndedBeforeTheNextLineStarts)
{
    // before is what the file holds at the start, and between is what the record must add first:
    // nothing after an empty file or a whole line, a newline after a line cut short.
    const struct {
        const char* name;
        std::string before;
        std::string between;
    } cases[] = {
        {"new file", "", ""},
        {"whole lines", "{}\n", ""},
        {"a line cut short", "{}\n{\"time\":\"2026-12-17T14:05:09+02:00\",\"ru", "\n"},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        const auto file = dir.File("run.jsonl");
        if (!c.before.empty())
            WriteFile(file, TBytes(c.before.begin(), c.before.end()));
        {
            // Two Ends show both that the first line follows straight on and that the record's own
            // lines are separated.
            TRunRecord record(file.string());
            record.End({"T", "01", 0, 0, 2, "", "anna"});
            record.End({"T", "01", 0, 0, 2, "", "anna"});
        }
        const std::string text = ReadText(file);
        // The earlier bytes stay, and the record's first line opens with its time member.
        ASSERT_TRUE(text.starts_with(c.before + c.between + "{\"time\":")) << c.name << ": " << text;
        const std::string added = text.substr(c.before.size() + c.between.size());
        // Exactly two newlines in what the record added, one per End, ending in "}\n" with "}\n{"
        // between the two lines.
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 2) << c.name << ": " << text;
        EXPECT_TRUE(added.ends_with("}\n") && added.find("}\n{") != std::string::npos) << c.name << ": " << text;
    }
}

// A FIFO would hold the run until someone reads it; a folder or a device takes no record.
TEST(RunRecordTest, APathThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    TTempDir dir;
    const std::string fifo = dir.File("fifo.jsonl").string(), read = dir.File("read.jsonl").string();
    // This FIFO has no reader, so opening it for writing would block; the second FIFO gets a
    // reader, so an open would succeed at once and the refusal must come from the file type.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(read.c_str(), 0600), 0);
    // Opening a FIFO for reading with O_NONBLOCK returns at once even with no writer.
    const int reader = open(read.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    alarm(20);  // an open that waits fails the test
    // Two FIFOs, a directory and a character device must each be refused as NotAFile.
    for (const std::string& path : {fifo, read, dir.Path(), std::string("/dev/null")}) {
        try {
            TRunRecord record(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const THostFileError& error) {
            EXPECT_EQ(error.Action(), TFileAction::OpenForAppend) << path;
            EXPECT_EQ(error.Path(), path);
            EXPECT_EQ(error.Fault(), TFileFault::NotAFile) << path;
        }
    }
    // Cancels the pending alarm so it cannot end the process during a later test.
    alarm(0);
    close(reader);
}
}  // namespace
