// SPDX-License-Identifier: Apache-2.0
#include "host/StateFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "host/XdgPlace.h"
#include "common/SystemErrorText.h"
#include "common/UniqueFd.h"

namespace {
// O_NONBLOCK: whatever stands at a name, the open returns at once.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error)
{
    throw std::runtime_error(what + " " + path + ": " + SystemErrorText(error));
}

// Makes each missing folder of path, for the user alone.
void MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            Fail("Не вдалося створити папку", part, errno);
        if (slash == std::string::npos)
            return;
    }
}

// Why the folder open as dir is not to be trusted; empty when it is the user's and nobody
// else may write into it.
std::string FolderProblem(int dir, const std::string& folder)
{
    struct stat st {};
    if (fstat(dir, &st) != 0)
        return "Не вдалося відкрити папку " + folder + ": " + SystemErrorText(errno);
    if (st.st_uid != geteuid())
        return "Папка " + folder + " належить іншому користувачеві";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "До папки " + folder + " можуть записувати інші користувачі";
    return {};
}

// The folder itself, not a link planted in its place; -1 when absent. Raises when it cannot
// be trusted.
int OpenFolder(const std::string& folder)
{
    const int dir = open(folder.c_str(), kFolderFlags);
    if (dir < 0 && errno == ENOENT)
        return -1;
    if (dir < 0)
        Fail("Не вдалося відкрити папку", folder, errno);
    if (const std::string problem = FolderProblem(dir, folder); !problem.empty()) {
        close(dir);
        throw std::runtime_error(problem);
    }
    return dir;
}

// The folder, made where missing and checked as OpenFolder does; what others may read of it is
// closed too, as the files in it are the user's alone.
int OpenPreparedFolder(const std::string& folder)
{
    MakeFolders(folder);
    TFd dir(OpenFolder(folder));
    if (dir.fd < 0)
        Fail("Не вдалося відкрити папку", folder, ENOENT);
    struct stat st {};
    if (fstat(dir.fd, &st) == 0 && (st.st_mode & 077) != 0 && fchmod(dir.fd, 0700) != 0)
        Fail("Не вдалося закрити папку від інших користувачів:", folder, errno);
    return std::exchange(dir.fd, -1);
}
}

std::string StateFolder()
{
    return XdgPlace("XDG_STATE_HOME", ".local/state", "tokencert");
}

std::filesystem::path PathOf(const std::string& utf8)
{
    return utf8;
}

std::string StateFolderProblem(const std::string& folder)
{
    try {
        const TFd dir(OpenFolder(folder));
        return {};
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

void PrepareStateFolder(const std::string& folder)
{
    const TFd dir(OpenPreparedFolder(folder));
}

bool CreateNewFile(const std::string& folder, const std::string& name, const TBytes& data)
{
    const TFd dir(OpenPreparedFolder(folder));
    const std::string path = folder + "/" + name;
    const TFd file(openat(dir.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (file.fd < 0 && errno == EEXIST)
        return false;
    if (file.fd < 0)
        Fail("Не вдалося створити файл", path, errno);
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = write(file.fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            unlinkat(dir.fd, name.c_str(), 0);
            Fail("Не вдалося записати файл", path, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (fsync(file.fd) != 0) {
        const int error = errno;
        unlinkat(dir.fd, name.c_str(), 0);
        Fail("Не вдалося записати файл", path, error);
    }
    return true;
}

std::vector<std::string> StateFileNames(const std::string& folder, const std::string& end)
{
    std::vector<std::string> names;
    const int dir = OpenFolder(folder);
    if (dir < 0)
        return names;
    DIR* listing = fdopendir(dir);
    if (listing == nullptr) {
        close(dir);
        Fail("Не вдалося прочитати папку", folder, errno);
    }
    while (const dirent* entry = readdir(listing))
        if (const std::string name = entry->d_name; name.ends_with(end) && name.size() > end.size())
            names.push_back(name);
    closedir(listing);
    return names;
}

std::optional<TBytes> ReadStateFile(const std::string& folder, const std::string& name, std::size_t limit)
{
    const TFd dir(OpenFolder(folder));
    if (dir.fd < 0)
        return std::nullopt;
    const std::string path = folder + "/" + name;
    const TFd file(openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0 && errno == ENOENT)
        return std::nullopt;
    if (file.fd < 0)
        Fail("Не вдалося відкрити файл", path, errno);
    struct stat st {};
    if (fstat(file.fd, &st) != 0)
        Fail("Не вдалося відкрити файл", path, errno);
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error("Файл " + path + " не є звичайним файлом");
    if (st.st_uid != geteuid())
        throw std::runtime_error("Файл " + path + " належить іншому користувачеві");
    TBytes data(limit + 1);
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = read(file.fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("Не вдалося прочитати файл", path, errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

void RemoveStateFile(const std::string& folder, const std::string& name)
{
    const TFd dir(OpenFolder(folder));
    if (dir.fd >= 0)
        unlinkat(dir.fd, name.c_str(), 0);
}
