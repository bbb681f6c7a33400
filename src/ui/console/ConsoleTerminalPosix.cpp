// SPDX-License-Identifier: Apache-2.0
#include "ui/console/ConsoleTerminal.h"

#include <poll.h>
#include <pthread.h>
#include <termios.h>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "host/StopRequests.h"

namespace {
// Signals that end the program while the PIN is typed; the terminal must get its echo back
// first, or the shell it returns to stays blind.
constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::size_t SignalCount = sizeof EndingSignals / sizeof EndingSignals[0];

// What the signal handler needs, as plain globals: a handler can reach nothing else.
int rawFd = -1;
const termios* rawSaved = nullptr;
pthread_t rawThread;  // the thread that reads the keys
struct sigaction previousActions[SignalCount];

bool NotesSignal(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

extern "C" void RestoreTerminalAndResignal(int signal)
{
    tcsetattr(rawFd, TCSANOW, rawSaved);
    for (std::size_t i = 0; i < SignalCount; ++i) {
        if (EndingSignals[i] != signal)
            continue;
        if (NotesSignal(previousActions[i])) {
            // The program notes the signal and goes on (a sweep ending): the prompt must end,
            // so the reading thread is interrupted too, by this handler, which restarts no read.
            previousActions[i].sa_handler(signal);
            if (pthread_equal(pthread_self(), rawThread) == 0)
                pthread_kill(rawThread, signal);
            return;
        }
        sigaction(signal, &previousActions[i], nullptr);
    }
    raise(signal);
}
}  // namespace

struct TRawTerminal::TSaved {
    int fd;
    termios settings;
};

bool IsTerminal(int fd)
{
    return isatty(fd) == 1;
}

bool WaitForKey(int fd)
{
    constexpr int CheckMilliseconds = 200;
    while (!StopRequested()) {
        pollfd wanted{fd, POLLIN, 0};
        const int ready = poll(&wanted, 1, CheckMilliseconds);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return true;  // a key, or an error the read will report
    }
    return false;
}

TRawTerminal::TRawTerminal(int fd) : FSaved(std::make_unique<TSaved>())
{
    FSaved->fd = fd;
    tcgetattr(fd, &FSaved->settings);
    rawFd = fd;
    rawSaved = &FSaved->settings;
    rawThread = pthread_self();
    struct sigaction restore { };
    restore.sa_handler = RestoreTerminalAndResignal;
    sigemptyset(&restore.sa_mask);
    for (std::size_t i = 0; i < SignalCount; ++i)
        sigaction(EndingSignals[i], &restore, &previousActions[i]);

    termios raw = FSaved->settings;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSAFLUSH, &raw);
}

TRawTerminal::~TRawTerminal()
{
    tcsetattr(FSaved->fd, TCSAFLUSH, &FSaved->settings);
    for (std::size_t i = 0; i < SignalCount; ++i)
        sigaction(EndingSignals[i], &previousActions[i], nullptr);
}
