// SPDX-License-Identifier: Apache-2.0
#include "Program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Throws rather than returning, so the constructor stops before any fork when a pipe cannot be
// made.
void Pipe(int fds[2])
{
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
}

// The controlling side of a new pseudo-terminal.
int OpenTerminal()
{
    // O_NOCTTY keeps this test from taking the terminal as its own controlling terminal; grantpt
    // and unlockpt must succeed before the child can open the program's side through ptsname.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        throw std::runtime_error("no pseudo-terminal");
    return terminal;
}

// Appends what fd has; false at its end (for a terminal: once the program has let it go).
bool ReadSome(int fd, std::string& into)
{
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
        into.append(buf, static_cast<std::size_t>(n));
    // End of file (0) and a failed read (-1) both return false, so each caller's loop stops on
    // either.
    return n > 0;
}
}  // namespace

TProgram::TProgram(const std::vector<std::string>& params, const TStart& start)
{
    // outputOnTerminal alone also needs a terminal, since standard output can only go to one that
    // exists.
    const bool onTerminal = start.onTerminal || start.outputOnTerminal;
    // Input typed into a program that has already ended must fail, not end the test.
    signal(SIGPIPE, SIG_IGN);
    int inFds[2], outFds[2], errFds[2];
    Pipe(inFds);
    Pipe(outFds);
    Pipe(errFds);
    const int terminal = onTerminal ? OpenTerminal() : -1;
    // The program's path comes first as argv[0], then params in order.
    std::vector<std::string> args{TOKENCERT_PROGRAM};
    args.insert(args.end(), params.begin(), params.end());
    // argv points into args' strings, so args must stay alive until execv; fork gives the child
    // its own copy of both.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The child rewires its descriptors and execs; the parent keeps the opposite ends of each
    // pipe.
    pid = fork();
    if (pid == 0) {
        // Pipes come first; with a terminal, descriptors 0 and 2 (and 1 if asked) are then
        // replaced.
        dup2(inFds[0], 0);
        dup2(outFds[1], 1);
        dup2(errFds[1], 2);
        if (terminal >= 0) {
            // A new session has no controlling terminal, so opening the program's side without
            // O_NOCTTY makes it that terminal.
            setsid();
            const int device = open(ptsname(terminal), O_RDWR);
            dup2(device, 0);
            dup2(device, 2);
            if (start.outputOnTerminal)
                dup2(device, 1);
            close(device);
            close(terminal);
        }
        // Every pipe end is closed, since copies now sit at 0–2; an open inFds[1] in the child
        // would keep its own input from ever ending.
        for (int fd : {inFds[0], inFds[1], outFds[0], outFds[1], errFds[0], errFds[1]})
            close(fd);
        signal(SIGPIPE, SIG_DFL);  // as a shell starts it, not as this test ignores it
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const std::string& variable : start.environment)
            putenv(const_cast<char*>(variable.c_str()));
        // setgid comes before setuid, because after setuid the process is no longer root; status
        // 126 when either fails.
        if (start.unprivileged && getuid() == 0 && (setgid(start.user) != 0 || setuid(start.user) != 0))
            _exit(126);
        execv(argv[0], argv.data());
        // Reached only when execv fails.
        _exit(127);
    }
    // Closing the child's ends here lets reads on out and err see end of file once the program
    // closes its side.
    close(inFds[0]);
    close(outFds[1]);
    close(errFds[1]);
    in = inFds[1];
    out = outFds[0];
    err = errFds[0];
    // With a terminal, typing goes through the controlling side, and err reads everything the
    // terminal shows.
    if (terminal >= 0) {
        close(in);
        close(err);
        in = dup(terminal);
        err = terminal;
    }
}

TProgram::~TProgram()
{
    // Finish sets pid to -1, so this collects and reaps only a program not yet finished.
    if (pid > 0)
        Finish();
}

void TProgram::Type(const std::string& text)
{
    // A short write or a failure, such as EPIPE once the program has ended, throws.
    if (write(in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot type into the program");
}

std::string TProgram::WaitForError(const std::string& text)
{
    // The check comes before each read, so text gathered by an earlier call returns at once; the
    // whole accumulated stream is returned, not just up to text.
    while (errSoFar.find(text) == std::string::npos && ReadSome(err, errSoFar)) { }
    return errSoFar;
}

std::string TProgram::WaitForOutput(const std::string& text)
{
    while (outSoFar.find(text) == std::string::npos && ReadSome(out, outSoFar)) { }
    return outSoFar;
}

void TProgram::CloseOutput()
{
    // With out at -1, Finish polls only err; the program's later writes to standard output meet no
    // reader.
    close(out);
    out = -1;
}

void TProgram::WaitForExit() const
{
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped, so Finish's waitpid still gets its status; only EINTR
    // retries.
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) { }
}

bool TProgram::EndsWithin(int seconds)
{
    // One check per tenth of a second: seconds 30 gives 300 checks, about 30 s.
    for (int tenths = 0; tenths < seconds * 10; ++tenths) {
        siginfo_t info{};
        // With WNOHANG a running child returns 0 with si_pid left 0, which is why info starts
        // zeroed.
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return true;
        usleep(100000);
    }
    // The killed program is still reaped by Finish, its status then 128 + 9 = 137.
    kill(pid, SIGKILL);
    return false;
}

bool TProgram::TerminalEchoes() const
{
    termios settings{};
    // On the controlling side of a pseudo-terminal, the settings are those of the program's side.
    if (tcgetattr(err, &settings) != 0)
        throw std::runtime_error("not a terminal");
    return (settings.c_lflag & ECHO) != 0;
}

TProgramResult TProgram::Finish()
{
    // Text already read by the WaitFor calls seeds the result.
    TProgramResult result;
    close(in);
    result.err = errSoFar;
    result.out = outSoFar;
    // poll skips a negative fd, so after CloseOutput only err counts as open.
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open = out >= 0 ? 2 : 1;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            // At a stream's end revents is set, the read returns 0, and that stream leaves the
            // set.
            if (!ReadSome(fds[i].fd, i == 0 ? result.out : result.err)) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    if (out >= 0)
        close(out);
    close(err);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    // A normal exit with 2 gives 2; a program ended by a signal gives 128 plus its number.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TProgramResult RunProgram(const std::vector<std::string>& params, const std::string& input)
{
    TProgram program(params);
    // With empty input nothing is typed, but Finish still closes input, so the program reads end
    // of input.
    if (!input.empty())
        program.Type(input);
    return program.Finish();
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Each search resumes after the previous match: "aaaa" holds "aa" twice, not three times.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
