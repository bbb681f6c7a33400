// SPDX-License-Identifier: Apache-2.0
// The run's record as the program writes it: /l or the log setting, the events of a run on a
// SoftHSM2 token, a record that cannot be opened and paths that are no files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "JsonLines.h"
#include "Program.h"
#include "TestToken.h"
#include "record/JsonObject.h"

namespace {
using Args = std::vector<std::string>;

// A PIN that no time, identifier or serial number of the record would hold by chance.
constexpr const char* RecordPin = "Qz7-record-pin";

// The console against a SoftHSM2 token with k1 and k2, each holding an old certificate, and
// renewals of both in the folder.
class RecordRun : public ::testing::Test {
public:
    // Two key pairs of different kinds, each with an old certificate and identifier, and a renewal
    // file for each in the token's folder; every run then finds two certificates and makes two
    // decisions.
    void SetUp() override
    {
        token.AddKeyWithOldCert("rsa2048", "k1", "01");
        token.AddKeyWithOldCert("ec384", "k2", "02");
        token.Issue("k1", token.Folder() + "/k1.cer", 400);
        token.Issue("k2", token.Folder() + "/k2.cer", 400);
    }

    // The token's own PIN reads "1234", which a time or an identifier may hold by chance.
    void ChangePin() const
    {
        // Logs in with the token's own PIN and sets RecordPin, so every later run in the test must
        // pass RecordPin with /p.
        Shell(std::string("pkcs11-tool --module ") + TOKENCERT_SOFTHSM + " --login --pin " + TTestToken::Pin +
              " --change-pin --new-pin " + RecordPin + " >/dev/null 2>&1");
    }

    Args Params(const Args& extra) const
    {
        // The fixed switches, the SoftHSM2 module and the token's folder come first; a test's own
        // switches follow.
        Args params{"/c", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder()};
        params.insert(params.end(), extra.begin(), extra.end());
        return params;
    }

    TTestToken token;
    TTempDir temp;
};

// The "event" of each line, in order.
std::vector<std::string> Events(const TParsed& parsed)
{
    // TParsed keys are the line number, a dot and the field, with values as raw JSON text; the
    // list stops at the first line without an event.
    std::vector<std::string> events;
    for (int line = 1; parsed.contains(std::to_string(line) + ".event"); ++line)
        events.push_back(parsed.at(std::to_string(line) + ".event"));
    return events;
}

// The first line of event for the key pair labelled label; 0 for none.
int LineOf(const TParsed& parsed, const std::string& event, const std::string& label)
{
    // Values are compared as JSON text, so event and label are quoted first; 0 means no match, and
    // at() on a "0." key would then throw.
    for (int line = 1; parsed.contains(std::to_string(line) + ".event"); ++line)
        if (parsed.at(std::to_string(line) + ".event") == '"' + event + '"' &&
            parsed.at(std::to_string(line) + ".keyLabel") == '"' + label + '"')
            return line;
    return 0;
}

TEST_F(RecordRun, RecordsEveryEventOfTheRunAndNeverThePin)
{
    const std::filesystem::path record = temp.File("run.jsonl");
    // The new PIN cannot appear by chance in times or identifiers, so finding it in the record
    // would mean it was logged.
    ChangePin();

    const TProgramResult written = RunProgram(Params({"/l", record.string(), "/p", RecordPin}));
    const TProgramResult quiet = RunProgram(Params({"/q", "/l", record.string(), "/p", RecordPin}));

    ASSERT_EQ(written.status, 0) << written.err;
    ASSERT_EQ(quiet.status, 2) << quiet.err;
    const TParsed parsed = ParseJsonLines(record);
    EXPECT_EQ(Events(parsed),
              (std::vector<std::string>{R"("start")", R"("certificate")", R"("certificate")", R"("decision")",
                                        R"("decision")", R"("write")", R"("write")", R"("end")", R"("start")",
                                        R"("certificate")", R"("certificate")", R"("decision")", R"("decision")",
                                        R"("end")"}));
    EXPECT_EQ(parsed.at("1.tokenLabel"), R"("tokencert")");
    EXPECT_EQ(parsed.at("1.moduleFrom").empty(), false);
    // The token lists its key pairs in an order of its own.
    const std::string decision = std::to_string(LineOf(parsed, "decision", "k1"));
    EXPECT_EQ(parsed.at(decision + ".decision"), R"("write")");
    EXPECT_EQ(parsed.at(decision + ".file"), R"("k1.cer")");
    const std::string write = std::to_string(LineOf(parsed, "write", "k1"));
    EXPECT_EQ(parsed.at(write + ".oldId"), R"("01")");
    EXPECT_NE(parsed.at(write + ".savedFile"), R"("")");
    EXPECT_EQ(parsed.at("8.status"), "0");
    EXPECT_EQ(parsed.at("12.decision"), R"("identical")");
    EXPECT_EQ(parsed.at("14.status"), "2");
    const std::string text = ReadText(record);
    EXPECT_EQ(text.find(RecordPin), std::string::npos);
    // The PIN's bytes as hex digits are searched too, so neither the text nor a hex dump of it may
    // appear.
    const std::string hex = HexDigits(TBytes(RecordPin, RecordPin + std::string(RecordPin).size()));
    EXPECT_EQ(text.find(hex), std::string::npos);
}

// The first run names no record, so the settings file's log= path is used; the second names one
// with /l, which must win over the setting.
TEST_F(RecordRun, LogSettingServesWhenNoSwitchNamesARecord)
{
    const std::filesystem::path setting = temp.File("setting.jsonl"), named = temp.File("named.jsonl");
    // The settings file sits in temp, which XDG_CONFIG_HOME names for both runs.
    std::ofstream(temp.File("tokencert.conf")) << "log=" << setting.string() << "\n";
    const TStart start{.environment = {"XDG_CONFIG_HOME=" + temp.Path()}};

    // /n plans only, so neither run needs a PIN or writes to the token.
    const TProgramResult bySetting = TProgram(Params({"/n"}), start).Finish();
    const std::string settingBefore = ReadText(setting);
    const TProgramResult bySwitch = TProgram(Params({"/n", "/l", named.string()}), start).Finish();

    EXPECT_EQ(bySetting.status, 0) << bySetting.err;
    EXPECT_EQ(bySwitch.status, 0) << bySwitch.err;
    const std::vector<std::string> plan{R"("start")",    R"("certificate")", R"("certificate")",
                                        R"("decision")", R"("decision")",    R"("end")"};
    EXPECT_EQ(Events(ParseJsonLines(setting)), plan);
    EXPECT_EQ(Events(ParseJsonLines(named)), plan);
    // The second run added nothing to the setting's record.
    EXPECT_EQ(ReadText(setting), settingBefore);
}

// A record the user cannot append to never stops a renewal: the run's lines go to the user's
// own record, and the run says where and why.
TEST_F(RecordRun, ARecordThatCannotBeOpenedGivesWayToTheUsersOwn)
{
    // Each run gets XDG_STATE_HOME set to state, so fallback is where the user's own record is
    // expected.
    const std::string state = temp.Path() + "/state", fallback = state + "/tokencert/record.jsonl";
    const std::string record = temp.Path() + "/no/such/run.jsonl";
    // The whole of standard error: the failure to open the record, then where the run's record
    // went.
    const std::string moved = "Не вдалося відкрити для дописування журнал " + record +
        ": немає такого файлу або папки (No such file or directory)\n"
        "Журнал цього запуску ведеться у файлі " +
        fallback + " — повідомте адміністратора.\n";
    // Taken before both cases and compared after them, since only the write case changes the
    // token.
    const auto before = token.Objects();
    const struct {
        const char* name;
        Args params;
        int status;
        std::vector<std::string> events;
    } cases[] = {
        {"plan only",
         {"/n"},
         0,
         {R"("start")", R"("certificate")", R"("certificate")", R"("decision")", R"("decision")", R"("end")"}},
        {"write",
         {"/q", "/p", TTestToken::Pin},
         0,
         {R"("start")", R"("certificate")", R"("certificate")", R"("decision")", R"("decision")", R"("write")",
          R"("write")", R"("end")"}},
    };
    for (const auto& c : cases) {
        // Removed before each case, so the fallback record holds only that case's lines.
        std::filesystem::remove_all(state);
        Args params = c.params;
        // The unreachable record is named last, after the case's own switches.
        params.insert(params.end(), {"/l", record});

        const TProgramResult result = TProgram(Params(params), {.environment = {"XDG_STATE_HOME=" + state}}).Finish();

        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        EXPECT_EQ(result.err, moved) << c.name;
        EXPECT_EQ(Events(ParseJsonLines(fallback)), c.events) << c.name;
    }
    // Proves the write case still renewed despite the unusable record.
    EXPECT_NE(token.Objects(), before) << "the renewals are written";
}

TEST_F(RecordRun, ARecordTheUserMayNotAppendToGivesWayToTheUsersOwn)
{
    // Without root there is no switch to another user; unprivileged acts only when the test runs
    // as root.
    if (getuid() != 0)
        GTEST_SKIP() << "needs root, to run as another user";
    const std::string record = temp.Path() + "/root-only.jsonl", state = temp.Path() + "/state";
    // An empty file owned by root; mode 0644 lets the other user read it but not append.
    std::ofstream(record) << "";
    // temp and the token folder's parent are opened to everyone, so the unprivileged program can
    // create state under temp and use the token.
    Shell("chmod 0644 " + Quoted(record) + " && chmod a+rwX " + Quoted(temp.Path()) + " && chmod -R a+rwX " +
          Quoted(std::filesystem::path(token.Folder()).parent_path().string()));

    const TProgramResult result = TProgram(Params({"/l", record, "/p", TTestToken::Pin}),
                                           {.environment = {"XDG_STATE_HOME=" + state}, .unprivileged = true})
                                      .Finish();

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "Не вдалося відкрити для дописування журнал " + record +
                  ": доступ заборонено (Permission denied)\nЖурнал цього запуску ведеться у файлі " + state +
                  "/tokencert/record.jsonl — повідомте адміністратора.\n");
    // Nothing reached the root-only record.
    EXPECT_EQ(ReadText(record), "");
    EXPECT_EQ(Events(ParseJsonLines(state + "/tokencert/record.jsonl")).back(), R"("end")");
}

// What stops a run before the token: a record path that is no file, or no record anywhere.
TEST_F(RecordRun, ARecordThatIsNoFileOrHasNoPlaceStopsTheRunBeforeTheToken)
{
    const auto before = token.Objects();
    const std::string fifo = temp.Path() + "/fifo.jsonl", notAFolder = temp.Path() + "/file";
    // A FIFO's open can block until its other end is opened, so each run is bounded by EndsWithin
    // rather than waited on without limit.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(notAFolder) << "x";
    const std::string missing = temp.Path() + "/no/such/run.jsonl";
    const struct {
        const char* name;
        std::string record;
        std::string state;
        std::string text;
    } cases[] = {
        {"a folder", temp.Path(), temp.Path() + "/state",
         "Не вдалося відкрити для дописування журнал " + temp.Path() + ": це не звичайний файл\n"},
        {"a FIFO", fifo, temp.Path() + "/state",
         "Не вдалося відкрити для дописування журнал " + fifo + ": це не звичайний файл\n"},
        {"no state folder", missing, notAFolder,
         "Не вдалося відкрити для дописування журнал " + missing +
             ": немає такого файлу або папки (No such file or "
             "directory)\nНе вдалося створити папку " +
             notAFolder + "/tokencert: частина шляху не є папкою (Not a directory)\n"},
    };
    for (const auto& c : cases) {
        TProgram program(Params({"/l", c.record, "/p", TTestToken::Pin}),
                         {.environment = {"XDG_STATE_HOME=" + c.state}});
        // After 30 s EndsWithin kills the run and returns false; Finish still collects its streams
        // and status.
        const bool ended = program.EndsWithin(30);
        const TProgramResult result = program.Finish();

        EXPECT_TRUE(ended) << c.name << ": the run waits";
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, c.text) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        // The token is unchanged, so each case stopped before any write.
        EXPECT_EQ(token.Objects(), before) << c.name;
        // No fallback record is left under temp/state in any case.
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/state/tokencert/record.jsonl")) << c.name;
    }
}
// The value of key on the line of event (the first such line); "(none)" when absent.
std::string On(const TParsed& parsed, const std::string& event, const std::string& key)
{
    // Only the first line with event is looked at; a missing event or key both give "(none)"
    // instead of at() throwing.
    for (int line = 1; parsed.contains(std::to_string(line) + ".event"); ++line)
        if (parsed.at(std::to_string(line) + ".event") == '"' + event + '"') {
            const std::string at = std::to_string(line) + "." + key;
            return parsed.contains(at) ? parsed.at(at) : "(none)";
        }
    return "(none)";
}

// Every line names the token its run's start names.
void ExpectEveryLineNamesTheToken(const TParsed& parsed)
{
    // An ASSERT here returns only from this helper, skipping the per-line checks.
    ASSERT_TRUE(parsed.contains("1.tokenSerial"));
    EXPECT_EQ(parsed.at("1.tokenLabel"), R"("tokencert")");
    for (int line = 1; parsed.contains(std::to_string(line) + ".event"); ++line) {
        const std::string n = std::to_string(line);
        // A missing field shows as "(none)", so a failure reads as a difference rather than an
        // exception.
        EXPECT_EQ(parsed.contains(n + ".tokenLabel") ? parsed.at(n + ".tokenLabel") : "(none)",
                  parsed.at("1.tokenLabel"))
            << "line " << n;
        EXPECT_EQ(parsed.contains(n + ".tokenSerial") ? parsed.at(n + ".tokenSerial") : "(none)",
                  parsed.at("1.tokenSerial"))
            << "line " << n;
    }
}

// RunProgram types nothing and closes input, so the PIN prompt reads end of input and the run
// cancels.
TEST_F(RecordRun, CancelledPinEntryIsTheRunsReasonAndItsPlannedWritesAreCounted)
{
    const std::filesystem::path record = temp.File("run.jsonl");

    // No PIN: the piped input ends where the PIN would be.
    const TProgramResult run = RunProgram(Params({"/l", record.string()}));

    EXPECT_EQ(run.status, 1) << run.err;
    const TParsed parsed = ParseJsonLines(record);
    EXPECT_EQ(Events(parsed),
              (std::vector<std::string>{R"("start")", R"("certificate")", R"("certificate")", R"("decision")",
                                        R"("decision")", R"("pin-cancelled")", R"("end")"}));
    EXPECT_EQ(On(parsed, "pin-cancelled", "text"), R"("Введення ПІН-коду скасовано.")");
    EXPECT_EQ(On(parsed, "end", "status"), "1");
    EXPECT_EQ(On(parsed, "end", "error"), R"("Введення ПІН-коду скасовано.")");
    // Both planned writes are counted as not written, none as written.
    EXPECT_EQ(On(parsed, "end", "written"), "0");
    EXPECT_EQ(On(parsed, "end", "notWritten"), "2");
    ExpectEveryLineNamesTheToken(parsed);
}

TEST_F(RecordRun, SuccessAfterAWrongPinRecordsTheRefusedTryAndEndsWithoutError)
{
    const std::filesystem::path record = temp.File("run.jsonl");

    // onTerminal puts the PIN prompt on the program's own terminal; the wrong PIN 9999 from /p is
    // tried first.
    TProgram program(Params({"/l", record.string(), "/p", "9999"}), {.onTerminal = true});
    // The refusal and then the new prompt are awaited before typing, so the right PIN answers that
    // prompt; both texts come through err, which reads the terminal.
    program.WaitForError("Неправильний ПІН-код");
    program.WaitForError(TTestToken::PinPrompt);
    // "\r" is Enter as a terminal sends it.
    program.Type(std::string(TTestToken::Pin) + "\r");
    const TProgramResult run = program.Finish();

    EXPECT_EQ(run.status, 0) << run.err;
    const TParsed parsed = ParseJsonLines(record);
    EXPECT_EQ(On(parsed, "pin-refused", "step"), R"("login")");
    // 160 is 0xA0, the PKCS#11 value of CKR_PIN_INCORRECT.
    EXPECT_EQ(On(parsed, "pin-refused", "rv"), "160");
    EXPECT_EQ(On(parsed, "pin-refused", "rvName"), R"("CKR_PIN_INCORRECT")");
    EXPECT_EQ(On(parsed, "pin-refused", "text"), R"("Помилка: Неправильний ПІН-код")");
    // A refused try is its own event and leaves no error line, so the run still ends with status
    // 0.
    EXPECT_EQ(On(parsed, "error", "text"), "(none)");
    EXPECT_EQ(On(parsed, "end", "status"), "0");
    EXPECT_EQ(On(parsed, "end", "error"), R"("")");
    EXPECT_EQ(On(parsed, "end", "written"), "2");
    ExpectEveryLineNamesTheToken(parsed);
}

TEST_F(RecordRun, RefusedLoginIsAnErrorWithItsStepAndCode)
{
    const std::filesystem::path record = temp.File("run.jsonl");
    Args params = Params({"/l", record.string(), "/p", TTestToken::Pin});
    // params[2] is the module path after /c and /m; the fault module takes its place.
    params[2] = TOKENCERT_FAULT_MODULE;

    const TProgramResult run =
        TProgram(params, {.environment = {"P11FAULT=fail:C_Login=0xA4"}}).Finish();  // CKR_PIN_LOCKED

    EXPECT_EQ(run.status, 1) << run.err;
    const TParsed parsed = ParseJsonLines(record);
    EXPECT_EQ(On(parsed, "error", "step"), R"("login")");
    EXPECT_EQ(On(parsed, "error", "rv"), "164");
    EXPECT_EQ(On(parsed, "error", "rvName"), R"("CKR_PIN_LOCKED")");
    EXPECT_NE(On(parsed, "error", "text").find("CKR_PIN_LOCKED"), std::string::npos);
    // The end line repeats the error line's text as the run's reason.
    EXPECT_EQ(On(parsed, "end", "error"), On(parsed, "error", "text"));
    EXPECT_EQ(On(parsed, "end", "notWritten"), "2");
    ExpectEveryLineNamesTheToken(parsed);
}

// The certificates the token holds are recorded before the plan, by a plan (/n) and by a run
// alike; the start names the folder, each decision the chosen file's first day.
TEST_F(RecordRun, CertificatesOnTheTokenFolderAndFirstDaysAreRecorded)
{
    // One record planned with /n, one written, so both must show the same first five events.
    const std::filesystem::path plan = temp.File("plan.jsonl"), run = temp.File("run.jsonl");

    const TProgramResult planned = RunProgram(Params({"/n", "/l", plan.string()}));
    const TProgramResult written = RunProgram(Params({"/l", run.string(), "/p", TTestToken::Pin}));

    ASSERT_EQ(planned.status, 0) << planned.err;
    ASSERT_EQ(written.status, 0) << written.err;
    const std::regex date(R"("\d{4}-\d\d-\d\d")");
    // planOnly is JSON true or false, compared without quotes.
    for (const auto& [file, planOnly] : {std::pair{plan, "true"}, std::pair{run, "false"}}) {
        SCOPED_TRACE(file.string());
        const TParsed parsed = ParseJsonLines(file);
        const std::vector<std::string> events = Events(parsed);
        ASSERT_GE(events.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 5),
                  (std::vector<std::string>{R"("start")", R"("certificate")", R"("certificate")", R"("decision")",
                                            R"("decision")"}));
        // JsonString quotes and escapes the folder as the record is expected to.
        EXPECT_EQ(parsed.at("1.folder"), JsonString(token.Folder()));
        EXPECT_EQ(parsed.at("1.planOnly"), planOnly);
        for (const std::string label : {"k1", "k2"}) {
            const std::string certificate = std::to_string(LineOf(parsed, "certificate", label));
            EXPECT_EQ(parsed.at(certificate + ".subject"), '"' + label + '"');
            // Each old certificate's days left match the count the token was set up with.
            EXPECT_EQ(parsed.at(certificate + ".daysLeft"), std::to_string(TTestToken::OldCertDays));
            EXPECT_NE(parsed.at(certificate + ".serialNumber"), R"("")");
            EXPECT_TRUE(std::regex_match(parsed.at(certificate + ".notBefore"), date));
            EXPECT_TRUE(std::regex_match(parsed.at(certificate + ".notAfter"), date));
            const std::string decision = std::to_string(LineOf(parsed, "decision", label));
            // The decision's notBefore is the first day of the file chosen for that key pair.
            EXPECT_TRUE(std::regex_match(parsed.at(decision + ".notBefore"), date))
                << parsed.at(decision + ".notBefore");
        }
        ExpectEveryLineNamesTheToken(parsed);
    }
}

// A FIFO as settings file must stop the run with status 1 before the token is touched; EndsWithin
// bounds a run that would otherwise wait.
TEST_F(RecordRun, ASettingsFileThatIsAFifoStopsTheRunBeforeTheToken)
{
    const auto before = token.Objects();
    const std::string config = temp.Path() + "/config";
    std::filesystem::create_directories(config);
    ASSERT_EQ(mkfifo((config + "/tokencert.conf").c_str(), 0600), 0);

    // No /l is given, so nothing but the settings file stands before the token.
    TProgram program(Params({"/p", TTestToken::Pin}), {.environment = {"XDG_CONFIG_HOME=" + config}});
    const bool ended = program.EndsWithin(30);
    const TProgramResult result = program.Finish();

    EXPECT_TRUE(ended) << "the run waits";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Не вдалося прочитати файл налаштувань " + config + "/tokencert.conf: це не звичайний файл\n");
    EXPECT_EQ(token.Objects(), before);
}
}  // namespace
