// SPDX-License-Identifier: Apache-2.0
// The run's outcome in the system log: its one line, and what the real syslog(3) sends, caught
// on a /dev/log of the test's own in a private mount namespace.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "record/SystemLog.h"

namespace {
// The five cases show how the line is built. Line breaks in the error text (\r\n, a lone \r, or
// repeated \n) become "; " with empty pieces dropped, so a trailing \r\n leaves nothing behind. An
// empty user prints "?". An empty error adds nothing after "код завершення 0.". An error that does
// not already begin with «Помилка» gets «Помилка: » put in front.
TEST(SystemLogTest, TheOutcomeIsOneLineNamingTokenUserCountsStatusAndError)
{
    const struct {
        TRunOutcome outcome;
        const char* text;
    } cases[] = {
        {{"Бухгалтерія", "0A1B", 2, 0, 0, "", "anna"},
         "Запис сертифікатів на токен «Бухгалтерія» (серійний номер 0A1B), користувач anna: записано 2, не записано 0, "
         "код завершення 0."},
        {{"Бухгалтерія", "0A1B", 1, 1, 1, "Помилка запису сертифіката:CKR_DEVICE_MEMORY\r\nКод: 0x00000150\r\n",
          "anna"},
         "Запис сертифікатів на токен «Бухгалтерія» (серійний номер 0A1B), користувач anna: записано 1, не записано 1, "
         "код завершення 1. Помилка запису сертифіката:CKR_DEVICE_MEMORY; Код: 0x00000150"},
        {{"T", "1", 0, 2, 1, "Помилка: Неправильний ПІН-код", "anna"},
         "Запис сертифікатів на токен «T» (серійний номер 1), користувач anna: записано 0, не записано 2, "
         "код завершення 1. Помилка: Неправильний ПІН-код"},
        {{"T", "1", 0, 0, 1, "a\n\nb\rc", ""},
         "Запис сертифікатів на токен «T» (серійний номер 1), користувач ?: записано 0, не записано 0, "
         "код завершення 1. Помилка: a; b; c"},
        // A label's line end and terminal escapes are shown, never taken.
        {{"Бух\nJan 1 00:00:00 host sshd[1]: fake\x1b[2J", "0A\r1B", 0, 1, 1, "крок\tчотири\r\n«\x1b]0;x\x07»", "anna"},
         "Запис сертифікатів на токен «Бух\\x0aJan 1 00:00:00 host sshd[1]: fake\\x1b[2J» (серійний номер 0A\\x0d1B), "
         "користувач anna: записано 0, не записано 1, код завершення 1. Помилка: крок\\x09чотири; «\\x1b]0;x\\x07»"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunOutcomeText(c.outcome), c.text);
}

// Runs report in a child with /dev/log of its own and returns the datagram it sent there and
// the child's process id; "SKIP" when the child may not make a mount namespace.
std::pair<std::string, pid_t> SentToDevLog(const std::function<void()>& report)
{
    // The pipe carries only the received bytes back to the parent; the namespace and the tmpfs
    // stay with the child and vanish when it exits.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    // Forking keeps unshare and the tmpfs mount out of the test process, so its real /dev is never
    // covered.
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // "SKIP" with length 4 is what the child writes when it cannot unshare or mount; the
        // parent checks for exactly that text.
        char message[4096] = "SKIP";
        ssize_t length = 4;
        // A private /dev (a tmpfs) holding only the socket, seen by this process alone.
        if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") == 0) {
            // A datagram socket bound at /dev/log takes each message whole in one recv.
            const int listener = socket(AF_UNIX, SOCK_DGRAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, "/dev/log");
            // Without this five-second timeout, a report that sends nothing would block the child
            // forever. With it, recv returns -1, nothing is written, and the parent gets an empty
            // string instead.
            const timeval wait{5, 0};
            setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            // Here length is only a flag: 0 when bind succeeded and -1 when it failed. On failure
            // nothing reaches the pipe, so the test sees an empty string, not "SKIP".
            length = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : -1;
            if (length == 0) {
                // The report runs after bind, so its send finds the socket already listening.
                report();
                // A datagram longer than 4096 bytes is cut to the buffer size.
                length = recv(listener, message, sizeof message, 0);
            }
        }
        if (length > 0 && write(pipeFds[1], message, static_cast<std::size_t>(length)) != length)
            _exit(1);
        _exit(0);
    }
    // The parent closes its write end so that read returns 0 once the child's copy closes at exit.
    close(pipeFds[1]);
    std::string sent;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        sent.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    // The child's exit status is not checked; an empty or short result shows up in the test's own
    // comparisons.
    waitpid(child, nullptr, 0);
    // The child's pid is returned because syslog writes the sending process's id in brackets, and
    // the child is the sender.
    return {sent, child};
}

// The severity follows the failures, not the exit code. The second case exits with 2 but fails
// nothing and stays at notice, 8 + 5 = 13. One failed certificate gives error, 8 + 3 = 11.
TEST(SystemLogTest, SyslogGetsTheOutcomeAsTokencertWithTheRunsSeverity)
{
    const struct {
        TRunOutcome outcome;
        const char* priority;  // facility user (8) + severity
    } cases[] = {
        {{"Бухгалтерія", "0A1B", 2, 0, 0, "", "anna"}, "<13>"},         // notice
        {{"Бухгалтерія", "0A1B", 0, 0, 2, "", "anna"}, "<13>"},         // nothing new: no failure
        {{"Бухгалтерія", "0A1B", 0, 1, 1, "Помилка", "anna"}, "<11>"},  // error
    };
    for (const auto& c : cases) {
        // Each case forks a fresh child, so each expected tail is built with that case's own pid.
        const auto [sent, child] = SentToDevLog([&] { ReportToSystemLog(c.outcome); });
        if (sent == "SKIP")
            GTEST_SKIP() << "no private mount namespace here (needs root)";
        // Every priority here has two digits, so the first four bytes hold the whole "<NN>".
        EXPECT_EQ(sent.substr(0, 4), c.priority) << sent;
        const std::string tail = "tokencert[" + std::to_string(child) + "]: " + RunOutcomeText(c.outcome);
        EXPECT_NE(sent.find(tail), std::string::npos) << sent;
        // The tail must end the datagram exactly, with no newline or anything else after the text.
        EXPECT_EQ(sent.size() - sent.find(tail), tail.size()) << sent;
    }
}

TEST(SystemLogTest, EveryEntryIsOneLineWhateverALabelOrATextHolds)
{
    // The label smuggles in a line break followed by a forged syslog header. It must arrive
    // escaped as \x0a inside the one entry, not start a second one.
    const TRunOutcome outcome{"Бухгалтерія\n<11>Jan  1 00:00:00 tokencert[1]: записано 9", "0A1B", 1, 0, 0, "", "anna"};
    // The warning's \n and \r\n become "; " like an error text, while the label's line break is
    // escaped; "<12>" is user 8 + warning 4.
    const std::string warning = "Не вдалося дописати журнал /srv/log\nx.jsonl: немає місця на пристрої\r\n"
                                "Журнал цього запуску ведеться у файлі /home/a/.local/state/tokencert/record.jsonl";
    const struct {
        const char* name;
        std::function<void()> report;
        const char* priority;
        std::string text;
    } cases[] = {
        {"outcome", [&] { ReportToSystemLog(outcome); }, "<13>",
         "Запис сертифікатів на токен «Бухгалтерія\\x0a<11>Jan  1 00:00:00 tokencert[1]: записано 9» (серійний номер "
         "0A1B), користувач anna: записано 1, не записано 0, код завершення 0."},
        {"warning", [&] { WarnInSystemLog(warning); }, "<12>",
         "Не вдалося дописати журнал /srv/log; x.jsonl: немає місця на пристрої; Журнал цього запуску ведеться у файлі "
         "/home/a/.local/state/tokencert/record.jsonl"},
    };
    for (const auto& c : cases) {
        const auto [sent, child] = SentToDevLog(c.report);
        if (sent == "SKIP")
            GTEST_SKIP() << "no private mount namespace here (needs root)";
        EXPECT_EQ(sent.substr(0, 4), c.priority) << c.name << ": " << sent;
        EXPECT_EQ(sent.find('\n'), std::string::npos) << c.name << ": " << sent;
        const std::string tail = "tokencert[" + std::to_string(child) + "]: " + c.text;
        // ASSERT, not EXPECT, because the substr below would throw on a datagram shorter than the
        // tail.
        ASSERT_GE(sent.size(), tail.size()) << c.name << ": " << sent;
        EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail) << c.name;
    }
}
}  // namespace
