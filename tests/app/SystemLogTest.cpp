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

#include "app/SystemLog.h"

namespace {
TEST(SystemLogTest, TheOutcomeIsOneLineNamingTokenUserCountsStatusAndError)
{
    const struct {
        TRunOutcome outcome;
        const char* text;
    } cases[] = {
        {{"Бухгалтерія", "0A1B", 2, 0, 0, "", "anna"},
         "Запис сертифікатів на токен «Бухгалтерія» (серійний номер 0A1B), користувач anna: записано 2, не записано 0, "
         "код завершення 0."},
        {{"Бухгалтерія", "0A1B", 1, 1, 1, "Помилка запису сертифіката:CKR_DEVICE_MEMORY\r\nКод: 0x00000150\r\n", "anna"},
         "Запис сертифікатів на токен «Бухгалтерія» (серійний номер 0A1B), користувач anna: записано 1, не записано 1, "
         "код завершення 1. Помилка запису сертифіката:CKR_DEVICE_MEMORY; Код: 0x00000150"},
        {{"T", "1", 0, 2, 1, "Помилка: Неправильний ПІН-код", "anna"},
         "Запис сертифікатів на токен «T» (серійний номер 1), користувач anna: записано 0, не записано 2, "
         "код завершення 1. Помилка: Неправильний ПІН-код"},
        {{"T", "1", 0, 0, 1, "a\n\nb\rc", ""},
         "Запис сертифікатів на токен «T» (серійний номер 1), користувач ?: записано 0, не записано 0, "
         "код завершення 1. Помилка: a; b; c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunOutcomeText(c.outcome), c.text);
}

// Runs ReportToSystemLog(outcome) in a child with /dev/log of its own and returns the datagram
// it sent there and the child's process id; "" when the child may not make a mount namespace.
std::pair<std::string, pid_t> SentToDevLog(const TRunOutcome& outcome)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        char message[4096] = "SKIP";
        ssize_t length = 4;
        // A private /dev (a tmpfs) holding only the socket, seen by this process alone.
        if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") == 0) {
            const int listener = socket(AF_UNIX, SOCK_DGRAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, "/dev/log");
            const timeval wait {5, 0};
            setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            length = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : -1;
            if (length == 0) {
                ReportToSystemLog(outcome);
                length = recv(listener, message, sizeof message, 0);
            }
        }
        if (length > 0 && write(pipeFds[1], message, static_cast<std::size_t>(length)) != length)
            _exit(1);
        _exit(0);
    }
    close(pipeFds[1]);
    std::string sent;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        sent.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    return {sent, child};
}

TEST(SystemLogTest, SyslogGetsTheOutcomeAsTokencertWithTheRunsSeverity)
{
    const struct {
        TRunOutcome outcome;
        const char* priority;   // facility user (8) + severity
    } cases[] = {
        {{"Бухгалтерія", "0A1B", 2, 0, 0, "", "anna"}, "<13>"},          // notice
        {{"Бухгалтерія", "0A1B", 0, 0, 2, "", "anna"}, "<13>"},          // nothing new: no failure
        {{"Бухгалтерія", "0A1B", 0, 1, 1, "Помилка", "anna"}, "<11>"},   // error
    };
    for (const auto& c : cases) {
        const auto [sent, child] = SentToDevLog(c.outcome);
        if (sent == "SKIP")
            GTEST_SKIP() << "no private mount namespace here (needs root)";
        EXPECT_EQ(sent.substr(0, 4), c.priority) << sent;
        const std::string tail = "tokencert[" + std::to_string(child) + "]: " + RunOutcomeText(c.outcome);
        EXPECT_NE(sent.find(tail), std::string::npos) << sent;
        EXPECT_EQ(sent.size() - sent.find(tail), tail.size()) << sent;
    }
}
}
