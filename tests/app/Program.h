#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct TProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The built program started in console mode (no display), its standard streams on pipes;
// or, onTerminal, standard input and error on a terminal of its own (what the terminal shows
// then reads as standard error).
class TProgram {
public:
    explicit TProgram(const std::vector<std::string>& params, bool onTerminal = false);
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    pid_t Pid() const { return pid; }
    void Type(const std::string& text);
    // Reads standard error until it holds text (or the stream ends); returns what was read.
    std::string WaitForError(const std::string& text);
    // Ends input, collects the rest of both streams and the exit status.
    TProgramResult Finish();

private:
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
    std::string errSoFar;
};

// The whole run: params, then input typed and closed.
TProgramResult RunProgram(const std::vector<std::string>& params, const std::string& input = "");
