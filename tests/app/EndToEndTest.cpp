// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <iterator>
#include <string>
#include <vector>

#include "Program.h"
#include "TestToken.h"
#include "app/CommandLine.h"
#include "app/LoginTexts.h"
#include "common/Version.h"
#include "ui/console/ConsoleView.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
using Args = std::vector<std::string>;
using Objects = std::vector<std::string>;

// The help as the console shows it.
const std::string Help = ConsoleText(HelpText);

// The program in console mode against a SoftHSM2 token with k1 (RSA) and k2 (EC P-384), each
// holding an old self-signed certificate.
class Program : public ::testing::Test {
public:
    // Both keys get old certificates with distinct identifiers, so a renewal must be matched to
    // the right key.
    void SetUp() override
    {
        token.AddKeyWithOldCert("rsa2048", "k1", "01");
        token.AddKeyWithOldCert("ec384", "k2", "02");
    }

    // The base parameters put the program in console mode on the test module and folder. Each test
    // appends its own parameters after them.
    Args Params(const Args& extra) const
    {
        Args params{"/c", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder()};
        params.insert(params.end(), extra.begin(), extra.end());
        return params;
    }

    std::string InFolder(const std::string& name) const { return token.Folder() + "/" + name; }

    TTestToken token;
};

struct RunCase {
    const char* name;
    // This callback fills the folder before the run. It is a plain function or a lambda taking the
    // fixture.
    std::function<void(Program&)> folder;
    Args params;
    std::string input;
    int status;
    // The expected end of standard output. The start is the token line, checked separately.
    std::string out;
    // The expected standard error. "{token}" is replaced by the token line without its newline.
    std::string err;
    int written;  // how many of k1, k2 hold a certificate from the folder afterwards
};

class ProgramRun : public Program, public ::testing::WithParamInterface<RunCase> { };

TEST_P(ProgramRun, EndsWithItsStatusAndMessages)
{
    const RunCase& c = GetParam();
    c.folder(*this);

    const TProgramResult result = RunProgram(Params(c.params), c.input);

    EXPECT_EQ(result.status, c.status);
    // The token is named first, unless the run is to be quiet.
    const bool quiet = std::count(c.params.begin(), c.params.end(), "-q") == 1;
    const std::string tokenLine = quiet ? "" : ConsoleTokenLine();
    EXPECT_TRUE(result.out.starts_with(tokenLine)) << result.out;
    // Each certificate written has a line of its own before the summary.
    EXPECT_TRUE(result.out.ends_with(c.out)) << result.out;
    // The expected newlines are the token line unless quiet, plus one line per written certificate
    // and one summary when a summary is expected. For TwoRenewed that is 1 + 2 + 1 = 4.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'),
              (quiet ? 0 : 1) + (c.out.empty() ? 0 : c.written + 1))
        << result.out;
    std::string err = c.err;
    // The placeholder is 7 characters long. The token line's last character is its newline, which
    // is cut off here.
    if (const std::size_t at = err.find("{token}"); at != std::string::npos)
        err.replace(at, 7, tokenLine.substr(0, tokenLine.size() - 1));
    EXPECT_EQ(result.err, err);
    const Objects objects = token.Objects();
    const auto has = [&](const std::string& object) { return std::count(objects.begin(), objects.end(), object) == 1; };
    int written = 0;
    for (const std::string label : {"k1", "k2"}) {
        // The file names match those written by RenewBoth and RenewOne: .cer for k1 and .crt for
        // k2.
        const std::string file = InFolder(label + (label == "k1" ? ".cer" : ".crt"));
        // Most cases renew only some keys, or none.
        if (!std::filesystem::exists(file))
            continue;
        const std::string kid = KeyIdentifierOf(file);
        // A key counts as written only when the token holds exactly the file's DER under the key
        // identifier the file names.
        if (kid.empty() || token.CertValue(kid) != DerOf(file))
            continue;
        ++written;
        // The key pair must also appear once each under the same identifier and label. A
        // certificate tied to a duplicate or wrongly labelled key therefore fails.
        EXPECT_TRUE(has("pubkey " + kid + " " + label) && has("privkey " + kid + " " + label)) << label;
    }
    EXPECT_EQ(written, c.written);
}

void RenewBoth(Program& p)
{
    p.token.Issue("k1", p.InFolder("k1.cer"), 400);
    p.token.Issue("k2", p.InFolder("k2.crt"), 400, true);
}

void RenewOne(Program& p)
{
    p.token.Issue("k1", p.InFolder("k1.cer"), 400);
}

// The statuses seen here are 0 when certificates were written, 1 for errors and cancelled or
// refused PIN input, and 3 when nothing in the folder matches a key, whether a stranger's
// certificate or random bytes. The 6000 NUL bytes form a single line too long for a PIN. Blank
// lines are skipped rather than sent as PINs. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Console, ProgramRun,
    ::testing::Values(
        RunCase{"TwoRenewed", RenewBoth, {"/p", TTestToken::Pin}, "", 0, "Сертифікати успішно записані (2шт)\n", "", 2},
        RunCase{"OneRenewedPinOnInput", RenewOne, {}, "1234\n", 0, "Сертифікат успішно записаний\n", "", 1},
        RunCase{"Quiet", RenewBoth, {"-q", "-p", TTestToken::Pin}, "", 0, "", "", 2},
        // A PIN nobody typed is sent once: the line that follows is not read.
        RunCase{"WrongPinThenInput",
                RenewOne,
                {"/p", "9999"},
                "1234\n",
                1,
                "",
                "Помилка: Неправильний ПІН-код.\n{token}: ПІН-код, не введений з клавіатури (з командного рядка, файлу "
                "ПІН-кодів або зі стандартного входу), вдруге не надсилається, щоб не витрачати спроби. Виправте "
                "ПІН-код і запустіть програму знову.\n",
                0},
        RunCase{"EndOfInputAtThePinPrompt", RenewBoth, {}, "", 1, "", "Введення ПІН-коду скасовано.\n", 0},
        RunCase{"EmptyLinesThenEndOfInput", RenewBoth, {}, "\n\n", 1, "", "Введення ПІН-коду скасовано.\n", 0},
        RunCase{"WrongPinThenEndOfInput",
                RenewBoth,
                {"/p", "9999"},
                "",
                1,
                "",
                "Помилка: Неправильний ПІН-код.\n{token}: ПІН-код, не введений з клавіатури (з командного рядка, файлу "
                "ПІН-кодів або зі стандартного входу), вдруге не надсилається, щоб не витрачати спроби. Виправте "
                "ПІН-код і запустіть програму знову.\n",
                0},
        RunCase{"UnrelatedFolder",
                [](Program& p) { p.token.IssueForStranger(p.InFolder("stranger.cer")); },
                {"/p", TTestToken::Pin},
                "",
                3,
                "",
                "Відповідних сертифікатів не знайдено\n",
                0},
        RunCase{"EndlessLineOnInput",
                RenewOne,
                {},
                std::string(6000, '\0'),
                1,
                "",
                "Рядок зі стандартного входу задовгий для ПІН-коду (дозволено не більше 255 символів), тому його "
                "не надіслано на пристрій. Запуск завершено.\n",
                0},
        RunCase{"EmptyLinesAreNotSent", RenewOne, {}, "\n\r\n1234\n", 0, "Сертифікат успішно записаний\n", "", 1},
        // As "echo 1234 | tokencert.com" in cmd.exe sends it, and from a file with CR LF line ends.
        RunCase{"PinOnInputWithATrailingBlank", RenewOne, {}, "1234 \n", 0, "Сертифікат успішно записаний\n", "", 1},
        RunCase{"PinOnInputWithBlanksAndCrLf", RenewOne, {}, "1234 \t\r\n", 0, "Сертифікат успішно записаний\n", "", 1},
        RunCase{"JunkOnly",
                [](Program& p) { Shell("head -c 500 /dev/urandom > " + Quoted(p.InFolder("junk.cer"))); },
                {},
                "",
                3,
                "",
                "Відповідних сертифікатів не знайдено\n",
                0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(Program, SecondRunFindsNothingNewWhichIsNoError)
{
    // The first run writes the certificate, so the second finds nothing new.
    token.Issue("k1", InFolder("k1.cer"), 400);
    ASSERT_EQ(RunProgram(Params({"/p", TTestToken::Pin})).status, 0);

    const TProgramResult again = RunProgram(Params({"/p", TTestToken::Pin}));
    const TProgramResult quiet = RunProgram(Params({"/a", "/q", "/p", TTestToken::Pin}));

    // Status 2 means nothing new, and it is no error: standard error stays empty, and with "/a /q"
    // nothing is printed at all.
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.out, ConsoleTokenLine() + "Не знайдено оновлених сертифікатів\n");
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(quiet.status, 2);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
}

TEST_F(Program, SecondPinSwitchCountsAndOnlyItsNameIsShown)
{
    token.Issue("k1", InFolder("k1.cer"), 400);

    // The first "/p" holds a wrong PIN. Status 0 shows that only the last one reached the token.
    const TProgramResult result = RunProgram(Params({"/p", "9999", "/p", TTestToken::Pin}));

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Параметр /p задано кілька разів, діє останній.\n");
    EXPECT_TRUE(result.out.ends_with("\nСертифікат успішно записаний\n")) << result.out;
    // The overridden PIN appears nowhere in the output.
    EXPECT_EQ(result.out.find("9999"), std::string::npos);
}

TEST_F(Program, WrittenCertificateIsNamedBeforeTheSummary)
{
    const std::string kid = token.Issue("k2", InFolder("k2.cer"), 400);
    // OpenSSL reads the end date and date -u turns it into YYYY-MM-DD. Only the first ten
    // characters are used, dropping what follows the date.
    const std::string notAfter = Capture("date -u -d \"$(openssl x509 -inform DER -in " + Quoted(InFolder("k2.cer")) +
                                         " -noout -enddate | cut -d= -f2)\" +%F");

    const TProgramResult result = RunProgram(Params({"/p", TTestToken::Pin}));

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              ConsoleTokenLine() + "«k2»: «k2», дійсний до " + notAfter.substr(0, 10) + ", CKA_ID " + kid +
                  "\nСертифікат успішно записаний\n");
}

TEST_F(Program, UnknownParametersAreWarnedAndTheRunGoesOn)
{
    token.Issue("k1", InFolder("k1.cer"), 400);

    // "-q" silences standard output, while the warnings still go to standard error in the order
    // the parameters were written.
    const TProgramResult result = RunProgram(Params({"/x", "-q", "--verbose", "/p", TTestToken::Pin}));

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Невідомий параметр проігноровано: /x\nНевідомий параметр проігноровано: --verbose\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(Program, PlanPrintsAndWritesNothing)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    const Objects before = token.Objects();

    // With "/n" the program prints the plan: the token's PKCS#11 URI, each key, and the file it
    // would write.
    const TProgramResult result = RunProgram(Params({"/n"}));

    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with(ConsoleTokenLine() + "Токен: pkcs11:token=tokencert;serial=")) << result.out;
    EXPECT_NE(result.out.find("\nКлюч «k1»"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  буде записано k1.cer"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
    // The object list is unchanged, so nothing was written to the token.
    EXPECT_EQ(token.Objects(), before);
}

std::string CommandLineOf(pid_t pid)
{
    // The file holds the arguments separated by NUL bytes, so it is read in binary mode and
    // searched as a whole.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Program, PinIsGoneFromTheCommandLineWhileThePromptWaits)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    TProgram program(Params({"/p", "917364"}), {.onTerminal = true});

    program.WaitForError(TTestToken::PinPrompt);
    // The command line is read while the prompt waits, before the typed PIN lets the run end.
    const std::string commandLine = CommandLineOf(program.Pid());
    program.Type("1234\r");
    const TProgramResult result = program.Finish();

    EXPECT_EQ(commandLine.find("917364"), std::string::npos);
    // Only the PIN value is gone. The folder and the switch itself are still visible.
    EXPECT_NE(commandLine.find(token.Folder()), std::string::npos);
    EXPECT_NE(commandLine.find("/p"), std::string::npos);
    EXPECT_EQ(result.status, 0);
}

TEST_F(Program, PinTypedAtATerminalIsNotEchoed)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    TProgram program(Params({}), {.onTerminal = true});

    program.WaitForError(TTestToken::PinPrompt);
    // "12", Left, "345", Backspace: the arrow's bytes must not become part of the PIN.
    program.Type("12\x1b[D345\x7f\r");
    const TProgramResult result = program.Finish();

    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.ends_with("\nСертифікат успішно записаний\n")) << result.out;
    // The typed PIN must not appear in the echoed terminal output, yet the count line shows that
    // the run wrote one of one certificate.
    EXPECT_EQ(result.err.find("1234"), std::string::npos);
    EXPECT_NE(result.err.find("Записано сертифікатів: 1 з 1"), std::string::npos);
}

// With two tokens, a prompt that names none has sent one user's PIN to another's token.
TEST_F(Program, PromptNamesTheTokenAndACancelSaysSo)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    // The key 0x03 is Ctrl-C and 0x04 is Ctrl-D. Each must cancel with status 1 and leave only the
    // token line on standard output.
    for (const char* key : {"\x03", "\x04"}) {
        SCOPED_TRACE(static_cast<int>(key[0]));
        TProgram program(Params({}), {.onTerminal = true});
        program.WaitForError(TTestToken::PinPrompt);
        program.Type(key);
        const TProgramResult result = program.Finish();

        EXPECT_EQ(result.status, 1);
        // The terminal shows each newline as CR LF.
        EXPECT_TRUE(result.err.ends_with(TTestToken::PinPrompt + std::string("\r\nВведення ПІН-коду скасовано.\r\n")))
            << result.err;
        EXPECT_EQ(result.out, ConsoleTokenLine());
    }
}

TEST_F(Program, TerminalEchoesAgainWhenASignalEndsThePrompt)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TProgram program(Params({}), {.onTerminal = true});
        program.WaitForError(TTestToken::PinPrompt);
        // Echo is off while the prompt waits, so the later check shows that the signal path turned
        // it back on.
        ASSERT_FALSE(program.TerminalEchoes());

        kill(program.Pid(), signal);
        program.WaitForExit();

        EXPECT_TRUE(program.TerminalEchoes());
        // The status follows the shell convention of 128 plus the signal number.
        EXPECT_EQ(program.Finish().status, 128 + signal);
    }
}

TEST_F(Program, StatusIsTheRunsWhenNoOneReadsTheOutput)
{
    const std::string kid = token.Issue("k1", InFolder("k1.cer"), 400);
    TProgram program(Params({"/p", TTestToken::Pin}));
    // Standard output is closed before the run. The status, the empty error output and the
    // certificate on the token must still match a normal run.
    program.CloseOutput();

    const TProgramResult result = program.Finish();

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(token.CertValue(kid), DerOf(InFolder("k1.cer")));
}

TEST_F(Program, UnreachableDisplayMeansConsoleMode)
{
    const std::string kid = token.Issue("k1", InFolder("k1.cer"), 400);
    // A stale DISPLAY and WAYLAND_DISPLAY, as ssh, tmux or cron leave them; no /c.
    TProgram program(
        {"/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/a", "/p", TTestToken::Pin},
        {.environment = {"DISPLAY=:79", "WAYLAND_DISPLAY=wayland-79", "XDG_RUNTIME_DIR=" + token.Folder()}});

    const TProgramResult result = program.Finish();

    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.ends_with("\nСертифікат успішно записаний\n")) << result.out;
    EXPECT_EQ(token.CertValue(kid), DerOf(InFolder("k1.cer")));
}

// While the prompt waits the PIN is in memory, so the owner of the process files is checked at
// that moment.
TEST_F(Program, OtherUsersCannotReadTheProcessHoldingThePin)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    // The program runs as an ordinary user, who must reach the token too.
    Shell("chmod -R a+rwX " + Quoted(std::filesystem::path(token.Folder()).parent_path().string()));
    TProgram program(Params({"/p", "0000"}), {.onTerminal = true, .unprivileged = true});

    program.WaitForError(TTestToken::PinPrompt);
    struct stat process { };
    // The stat call runs before the PIN is typed. Its result is asserted only after Finish, so the
    // program has ended before ASSERT_TRUE can leave the test.
    const bool seen = stat(("/proc/" + std::to_string(program.Pid()) + "/environ").c_str(), &process) == 0;
    program.Type("1234\r");
    const TProgramResult result = program.Finish();

    // The files of a process that can dump no core belong to root, whoever runs it.
    ASSERT_TRUE(seen);
    EXPECT_EQ(process.st_uid, 0u);
    EXPECT_EQ(result.status, 0);
}

// Through a module that reports the last PIN try once one PIN was refused.
class LastTry : public Program {
public:
    // The module set by P11FAULT refuses "0000". After that it reports the last try, so every run
    // here starts with one refused PIN.
    TProgram Start(bool onTerminal)
    {
        token.Issue("k1", InFolder("k1.cer"), 400);
        return TProgram({"/c", "/m", TOKENCERT_FAULT_MODULE, "/f", token.Folder(), "/p", "0000"},
                        {.onTerminal = onTerminal, .environment = {"P11FAULT=finaltry:1"}});
    }
};

TEST_F(LastTry, PipedInputIsNotTriedAsTheLastPin)
{
    TProgram program = Start(false);
    program.Type("1234\n");
    const TProgramResult result = program.Finish();

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, ConsoleTokenLine());
    EXPECT_EQ(result.err, ConsoleText(LastTryKeptText(true)) + "\n");
    // No certificate exists under the renewal's identifier, so the piped line was never sent.
    EXPECT_EQ(token.CertValue(KeyIdentifierOf(InFolder("k1.cer"))), std::nullopt);
}

TEST_F(LastTry, APersonAtTheTerminalIsWarnedAndAskedAgain)
{
    TProgram program = Start(true);
    const std::string shown = program.WaitForError(TTestToken::PinPrompt);
    program.Type("1234\r");
    const TProgramResult result = program.Finish();

    // The warning and the error are shown together with the new prompt. The PIN typed after it is
    // accepted.
    EXPECT_NE(shown.find("Помилка: Неправильний ПІН-код.\r\nЗалишилась остання спроба!"), std::string::npos);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.ends_with("\nСертифікат успішно записаний\n")) << result.out;
}

TEST_F(LastTry, AtTheTerminalTheWarningComesBeforeTheFirstPin)
{
    // A wrong PIN at the last try locks this token: /p must not be spent on it unseen.
    for (const Args& pin : {Args{"/p", "0000"}, Args{}}) {
        SCOPED_TRACE(pin.size());
        // Each round uses its own folder and key, so a run finds only its own renewal: k1 with
        // "/p", k2 without.
        const std::string folder = InFolder(pin.empty() ? "without" : "with");
        Shell("mkdir " + Quoted(folder));
        const std::string kid = token.Issue(pin.empty() ? "k2" : "k1", folder + "/renewal.cer", 400);
        Args params{"/c", "/m", TOKENCERT_FAULT_MODULE, "/f", folder};
        params.insert(params.end(), pin.begin(), pin.end());
        TProgram program(params, {.onTerminal = true, .environment = {"P11FAULT=finaltry,locks"}});

        const std::string shown = program.WaitForError(TTestToken::PinPrompt);
        program.Type("1234\r");
        const TProgramResult result = program.Finish();

        // The terminal shows each newline as CR LF.
        EXPECT_TRUE(shown.ends_with(LastTryWarningText(!pin.empty()) + "\r\n" + TTestToken::PinPrompt)) << shown;
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(token.CertValue(kid), DerOf(folder + "/renewal.cer"));
    }
}

TEST(ProgramStart, MissingModuleIsReported)
{
    const TProgramResult result =
        TProgram({"/c", "/a", "/m", "/no/such/module.so"}, {.environment = {"XDG_CONFIG_HOME=/home/me/.cfg"}}).Finish();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(
        result.err,
        "Не вдається завантажити бібліотеку PKCS#11 /no/such/module.so\nЗвідки: параметр /m.\nВкажіть модуль токена "
        "параметром /m або рядком module=ШЛЯХ у файлі /home/me/.cfg/tokencert.conf.\n"
        "Unable to locate/load PKCS#11 library: /no/such/module.so\n");
}

// A socket where a Wayland compositor listens: the program takes it for a display that answers.
// Qt then draws offscreen, so that a window, were one chosen, needs no compositor.
class TDisplay {
public:
    // path is initialised from temp, and this works only because temp is declared before path.
    TDisplay() : path(temp.Path() + "/wayland-0")
    {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most sizeof sun_path - 1 characters are copied. The zeroed address supplies the
        // terminator.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        // Listening lets clients connect, so the display appears to answer.
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0)
            throw std::runtime_error("no socket for the display");
    }
    ~TDisplay() { close(fd); }
    TDisplay(const TDisplay&) = delete;
    TDisplay& operator=(const TDisplay&) = delete;

    std::vector<std::string> Environment() const { return {"WAYLAND_DISPLAY=" + path, "QT_QPA_PLATFORM=offscreen"}; }

private:
    // This directory owns the socket file. It must be constructed before path, which reads it.
    TTempDir temp;
    std::string path;
    int fd = -1;
};

std::string WithoutCarriageReturns(std::string text)
{
    // A terminal shows each newline as CR LF. Removing every CR makes terminal output comparable
    // with Help, which uses plain LF.
    std::erase(text, '\r');
    return text;
}

// An unattended run that ends before any token, on a module that never loaded, is in the record
// too: started on that module, with the error the user read and the exit status.
TEST(ProgramStart, MissingModuleIsRecorded)
{
    TTempDir temp;
    const std::string record = temp.Path() + "/run.jsonl";
    // "/l" names the record file, written as one JSON object per line.
    const TProgramResult result = TProgram({"/c", "/a", "/m", "/no/such/module.so", "/l", record}).Finish();
    const TBytes bytes = ReadFile(record);
    const std::string lines(bytes.begin(), bytes.end());
    EXPECT_EQ(result.status, 1);
    // The record must hold a start event with the module, an error event with the message the user
    // saw, and an end event with status 1.
    EXPECT_NE(lines.find(R"("event":"start")"), std::string::npos) << lines;
    EXPECT_NE(lines.find(R"("module":"/no/such/module.so")"), std::string::npos) << lines;
    EXPECT_NE(lines.find(R"("event":"error")"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Не вдається завантажити бібліотеку PKCS#11 /no/such/module.so"), std::string::npos) << lines;
    EXPECT_NE(lines.find(R"("event":"end")"), std::string::npos) << lines;
    EXPECT_NE(lines.find(R"("status":1)"), std::string::npos) << lines;
}

TEST(ProgramStart, HelpTypedAtATerminalIsPrintedThereAlsoWithADisplay)
{
    TDisplay display;
    TProgram program({"/?"}, {.outputOnTerminal = true, .environment = display.Environment()});

    // The wait is bounded, so a help window left open fails the test instead of hanging it.
    const bool ended = program.EndsWithin(20);
    const TProgramResult result = program.Finish();

    EXPECT_TRUE(ended) << "a help box waits for a click";
    EXPECT_EQ(result.status, 0);
    // Help goes to standard error here, even though a display answers.
    EXPECT_EQ(WithoutCarriageReturns(result.err), Help);
}

TEST(ProgramStart, VersionIsPrintedWithoutWindowOrModule)
{
    TDisplay display;
    TTempDir temp;
    const std::string calls = temp.Path() + "/calls";
    std::vector<std::string> environment = display.Environment();
    // The fault module creates this file when loaded, so its absence shows that no module was
    // loaded.
    environment.push_back("P11FAULT_COUNT_FILE=" + calls);
    // The version switch is given alone, after "/a" with a module, and in console mode amid other
    // switches. Every run must print only the version line.
    for (const Args& params : {Args{"--version"}, Args{"/a", "--version", "/m", TOKENCERT_FAULT_MODULE},
                               Args{"/c", "/m", TOKENCERT_FAULT_MODULE, "--version", "/p", "1234"}}) {
        TProgram program(params, {.environment = environment});

        const bool ended = program.EndsWithin(20);
        const TProgramResult result = program.Finish();

        EXPECT_TRUE(ended) << params.size();
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "tokencert " TOKENCERT_VERSION "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(std::filesystem::exists(calls)) << "the module was loaded";
    }
}

TEST(ProgramStart, HelpEndsBeforeTheModuleIsLoaded)
{
    // Even with a missing module, help ends the run with status 0 before any module is loaded, and
    // prints the help on standard output.
    for (const Args& params : {Args{"/?"}, Args{"/c", "/m", "/no/such/module.so", "-?"}, Args{"--help"}}) {
        const TProgramResult result = RunProgram(params);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, Help);
        EXPECT_EQ(result.err, "");
    }
}
}  // namespace
