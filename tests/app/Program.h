// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct TProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

// How the program is started besides its parameters.
struct TStart {
    // Standard input and error on a terminal of its own (what the terminal shows then reads
    // as standard error).
    bool onTerminal = false;
    // Standard output on that terminal too (what it shows then reads as standard error).
    bool outputOnTerminal = false;
    // NAME=VALUE set for the program, NAME alone unset (DISPLAY and WAYLAND_DISPLAY are unset
    // otherwise).
    std::vector<std::string> environment = {};
    // Run as another user, when the test runs as root: nobody unless user names another id.
    bool unprivileged = false;
    uid_t user = 65534;
};

// The built program started in console mode (no display), its standard streams on pipes.
class TProgram {
public:
    explicit TProgram(const std::vector<std::string>& params, const TStart& start = {});
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    pid_t Pid() const { return pid; }
    void Type(const std::string& text);
    // Closes the reading end of standard output: later writes there find no reader.
    void CloseOutput();
    // Waits until the program has ended, leaving its status and streams to Finish.
    void WaitForExit() const;
    // Waits as long for the program to end by itself; kills it (false) when it has not.
    bool EndsWithin(int seconds);
    // Whether the program's terminal echoes what is typed.
    bool TerminalEchoes() const;
    // Reads standard error until it holds text (or the stream ends); returns what was read.
    std::string WaitForError(const std::string& text);
    // The same for standard output.
    std::string WaitForOutput(const std::string& text);
    // Ends input, collects the rest of both streams and the exit status.
    TProgramResult Finish();

private:
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
    std::string errSoFar;
    std::string outSoFar;
};

// The whole run: params, then input typed and closed.
TProgramResult RunProgram(const std::vector<std::string>& params, const std::string& input = "");

// How often part occurs in a stream's text, without overlaps.
std::size_t Occurrences(const std::string& text, const std::string& part);
