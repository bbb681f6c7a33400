// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"

#include <dlfcn.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
// status is what pclose returns: a wait status, or -1 when pclose itself fails, not the bare exit
// code.
struct TCommandResult {
    int status;
    std::string output;
};

// popen runs the line through the shell and reads only standard output; standard error goes
// wherever the test's own goes.
TCommandResult RunCommand(const std::string& commandLine)
{
    std::FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + commandLine);
    TCommandResult result{0, ""};
    char buffer[4096];
    // fread returns 0 at end of output or on a read error; both end the loop.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        result.output.append(buffer, n);
    result.status = pclose(pipe);
    return result;
}
}  // namespace

TTempDir::TTempDir()
{
    // mkdtemp fills in the six X's in place and creates the folder, so the pattern string must be
    // writable.
    std::string pattern = (fs::temp_directory_path() / "tokencert-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    FPath = pattern;
}

TTempDir::~TTempDir()
{
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is simply left.
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
}

std::string Shell(const std::string& commandLine)
{
    TCommandResult result = RunCommand(commandLine);
    // Any nonzero wait status throws, which covers a nonzero exit, death by a signal, and a failed
    // pclose.
    if (result.status != 0)
        throw std::runtime_error("failed: " + commandLine);
    return result.output;
}

std::string Capture(const std::string& commandLine)
{
    return RunCommand(commandLine).output;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    // Each single quote closes the quoted word, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TBytes ReadFile(const fs::path& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + fileName.string());
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& fileName)
{
    const TBytes bytes = ReadFile(fileName);
    return std::string(bytes.begin(), bytes.end());
}

void WriteFile(const fs::path& fileName, const TBytes& data)
{
    std::ofstream file(fileName, std::ios::binary);
    // A file that failed to open also leaves the stream false, so this one check catches both
    // opening and writing.
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!file)
        throw std::runtime_error("cannot write " + fileName.string());
}

TBytes FromHex(const std::string& hex)
{
    TBytes bytes;
    // Digits are read in pairs, and a trailing odd digit is dropped: "0a1" gives one byte, 0x0a. A
    // pair that does not start with a hex digit makes std::stoi throw.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string TokenCommand(const std::string& command, const std::string& tokenDir, const std::string& args)
{
    // command and args go in unquoted; callers must quote any word in args that could hold spaces
    // or shell characters.
    return Quoted(TOKENCERT_SOFTHSM_TOKEN) + " " + command + " " + Quoted(tokenDir) + " " + args;
}

std::vector<std::string> TokenObjects(const std::string& tokenDir)
{
    std::istringstream lines(Shell(TokenCommand("objects", tokenDir)));
    std::vector<std::string> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(line);
    // Sorting makes the list comparable whatever order pkcs11-tool printed the objects in.
    std::sort(objects.begin(), objects.end());
    return objects;
}

std::optional<TBytes> TokenCertValue(const std::string& tokenDir, const std::string& idHex, const std::string& readBack)
{
    std::error_code ignored;
    // The stale read-back is removed first, so an earlier call's file cannot pass for this
    // certificate. Capture ignores the script's status, since a missing certificate may make it
    // fail.
    fs::remove(readBack, ignored);
    Capture(TokenCommand("read-cert", tokenDir, idHex + " " + Quoted(readBack)));
    // No file when the token holds no such certificate.
    if (!fs::exists(readBack))
        return std::nullopt;
    return ReadFile(readBack);
}

void AddSecondToken(const std::string& label)
{
    // --free lets softhsm2-util pick the first uninitialised slot.
    Shell("softhsm2-util --init-token --free --label " + Quoted(label) + " --pin 1234 --so-pin 5678 >/dev/null");
}

std::vector<TListedToken> TokensListed()
{
    // "Slot N (0x...): DESCRIPTION", then for an initialised token "  token label : ..." and
    // "  serial num : ...".
    const auto value = [](const std::string& line, const std::string& name) -> std::optional<std::string> {
        // The name must follow the leading spaces exactly. The value is what follows the first ':'
        // with leading spaces trimmed, so "  token label : T" gives "T".
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, name.size(), name) != 0)
            return std::nullopt;
        std::size_t at = line.find(':', start) + 1;
        while (at < line.size() && line[at] == ' ')
            ++at;
        return line.substr(at);
    };
    std::istringstream lines(Capture("pkcs11-tool --module " + Quoted(TOKENCERT_SOFTHSM) + " -L 2>/dev/null"));
    std::vector<TListedToken> tokens;
    std::string slot;
    for (std::string line; std::getline(lines, line);) {
        // The slot description is kept so that each following token line records the slot it sits
        // in.
        if (line.starts_with("Slot "))
            slot = line.substr(line.find(": ") + 2);
        else if (const auto label = value(line, "token label"))
            tokens.push_back({*label, "", slot});
        else if (const auto serial = value(line, "serial num"); serial && !tokens.empty())
            tokens.back().serial = *serial;
    }
    return tokens;
}

void FinalizeSoftHsm()
{
    // RTLD_NOLOAD returns a handle only when the module is already loaded; it still counts a
    // reference, hence the dlclose.
    if (void* module = dlopen(TOKENCERT_SOFTHSM, RTLD_NOW | RTLD_NOLOAD)) {
        using Finalize = unsigned long (*)(void*);
        // C_Finalize is called with a null argument, as PKCS#11 requires of its reserved
        // parameter.
        if (auto finalize = reinterpret_cast<Finalize>(dlsym(module, "C_Finalize")))
            finalize(nullptr);
        dlclose(module);
    }
}

int RunOnOwnDisk(const std::string& folder, const std::string& size, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        // Marking / private and recursive keeps the tmpfs mount from propagating out of the
        // child's namespace.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            _exit(NoOwnDisk);
        // _exit skips the exit handlers and static destructors that the forked copy inherited from
        // the test process.
        _exit(body());
    }
    int status = 0;
    // -1 covers a failed fork, a failed wait, and a child ended by a signal.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
