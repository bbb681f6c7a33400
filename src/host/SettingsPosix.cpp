// SPDX-License-Identifier: Apache-2.0
#include "host/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "host/HostFileError.h"
#include "host/UniqueFd.h"
#include "host/XdgPlace.h"

namespace {

// The file's text; empty when there is no such file, or none this user can see (a HOME
// left pointing into another user's folder). A file seen but not readable is named, and so
// is anything there that is not a regular file: a FIFO would hold the run for ever.
std::string ReadText(const std::string& path)
{
    const TUniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st { };
    if (!file) {
        const int error = errno;
        if (stat(path.c_str(), &st) != 0)
            return {};
        if (S_ISREG(st.st_mode))
            ThrowSystemFileError(TFileAction::ReadSettings, path, error);
        throw THostFileError(TFileAction::ReadSettings, path, TFileFault::NotAFile);
    }
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw THostFileError(TFileAction::ReadSettings, path, TFileFault::NotAFile);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(file.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowSystemFileError(TFileAction::ReadSettings, path, errno);
        if (n == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

TSettings ReadSettingsFile(const std::string& path)
{
    return path.empty() ? TSettings() : ParseSettings(ReadText(path), path);
}

bool IsModuleLine(const std::string& line)
{
    std::string_view rest = line;
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    if (!rest.starts_with("module"))
        return false;
    rest.remove_prefix(6);
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    return rest.starts_with('=');
}
}  // namespace

std::string UserSettingsPlace()
{
    return XdgPlace("XDG_CONFIG_HOME", ".config", "tokencert.conf");
}

TSettingsLayers ReadSettingsFiles(const std::string& machineFile, const std::string& userFile)
{
    return {ReadSettingsFile(machineFile), ReadSettingsFile(userFile)};
}

TSettingsLayers ReadSettings()
{
    return ReadSettingsFiles(MachineSettingsFile, UserSettingsPlace());
}

void RememberModule(const std::string& module)
{
    const std::string path = UserSettingsPlace();
    if (path.empty())
        throw THostFileError(TFileAction::RememberModule, path, TFileFault::NoPlace);
    std::vector<std::string> lines;
    {
        std::istringstream text(ReadText(path));
        for (std::string line; std::getline(text, line);)
            if (!IsModuleLine(line))
                lines.push_back(line);
    }
    lines.push_back("module=" + module);
    // The user's file, made with the user's usual permissions where missing; a FIFO put there
    // since it was read is not waited for.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    const TUniqueFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat st { };
    if (!file)
        ThrowSystemFileError(TFileAction::RememberModule, path, errno);
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw THostFileError(TFileAction::RememberModule, path, TFileFault::NotAFile);
    for (std::string_view rest = text; !rest.empty();) {
        const ssize_t n = write(file.Get(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ThrowSystemFileError(TFileAction::RememberModule, path, n < 0 ? errno : ENOSPC);
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}
