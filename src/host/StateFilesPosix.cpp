// SPDX-License-Identifier: Apache-2.0
#include "host/StateFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/PrivateFolder.h"
#include "host/UniqueFd.h"
#include "host/XdgPlace.h"

namespace {
// O_NONBLOCK: whatever stands at a name, the open returns at once.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// The system refused to open path without following a link (ELOOP, or ENOTDIR for a folder):
// a link there is told as such.
[[noreturn]] void OpenRefused(TFileAction action, const std::string& path, int error)
{
    struct stat st { };
    const bool link = (error == ELOOP || error == ENOTDIR) && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    throw THostFileError(action, path, link ? TFileFault::Link : TFileFault::System, error);
}

// Makes each missing folder of path, for the user alone.
void MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            ThrowSystemFileError(TFileAction::CreateFolder, part, errno);
        if (slash == std::string::npos)
            return;
    }
}

// Why the folder open as dir is not to be trusted; none when it is the user's and nobody else
// may write into it.
std::optional<THostFileError> FolderFault(int dir, const std::string& folder)
{
    const std::optional<TFileFault> fault = PrivateFolderFault(dir);
    if (!fault)
        return std::nullopt;
    return THostFileError(TFileAction::OpenFolder, folder, *fault, *fault == TFileFault::System ? errno : 0);
}

// The folder itself, not a link planted in its place; none when absent. Raises when it cannot
// be trusted.
TUniqueFd OpenFolder(const std::string& folder)
{
    TUniqueFd dir(open(folder.c_str(), kFolderFlags));
    if (!dir && errno == ENOENT)
        return dir;
    if (!dir)
        OpenRefused(TFileAction::OpenFolder, folder, errno);
    if (std::optional<THostFileError> fault = FolderFault(dir.Get(), folder))
        throw *fault;
    return dir;
}

// The folder, made where missing and checked as OpenFolder does; what others may read of it is
// closed too, as the files in it are the user's alone.
TUniqueFd OpenPreparedFolder(const std::string& folder)
{
    MakeFolders(folder);
    TUniqueFd dir = OpenFolder(folder);
    if (!dir)
        ThrowSystemFileError(TFileAction::OpenFolder, folder, ENOENT);
    struct stat st { };
    if (fstat(dir.Get(), &st) == 0 && (st.st_mode & 077) != 0 && fchmod(dir.Get(), 0700) != 0)
        ThrowSystemFileError(TFileAction::CloseFolderToOthers, folder, errno);
    return dir;
}
}  // namespace

std::string StateFolder()
{
    return XdgPlace("XDG_STATE_HOME", ".local/state", "tokencert");
}

std::filesystem::path PathOf(const std::string& utf8)
{
    return utf8;
}

std::optional<THostFileError> StateFolderFault(const std::string& folder)
{
    try {
        OpenFolder(folder);
        return std::nullopt;
    } catch (const THostFileError& error) {
        return error;
    }
}

void PrepareStateFolder(const std::string& folder)
{
    OpenPreparedFolder(folder);
}

bool CreateNewFile(const std::string& folder, const std::string& name, const TBytes& data)
{
    const TUniqueFd dir = OpenPreparedFolder(folder);
    const std::string path = folder + "/" + name;
    const TUniqueFd file(
        openat(dir.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!file && errno == EEXIST)
        return false;
    if (!file)
        ThrowSystemFileError(TFileAction::MakeFile, path, errno);
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = write(file.Get(), data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            unlinkat(dir.Get(), name.c_str(), 0);
            ThrowSystemFileError(TFileAction::WriteFile, path, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (fsync(file.Get()) != 0) {
        const int error = errno;
        unlinkat(dir.Get(), name.c_str(), 0);
        ThrowSystemFileError(TFileAction::WriteFile, path, error);
    }
    return true;
}

std::vector<std::string> StateFileNames(const std::string& folder, const std::string& end)
{
    std::vector<std::string> names;
    TUniqueFd dir = OpenFolder(folder);
    if (!dir)
        return names;
    DIR* listing = fdopendir(dir.Get());
    if (listing == nullptr)
        ThrowSystemFileError(TFileAction::ListFolder, folder, errno);
    dir.Release();
    while (const dirent* entry = readdir(listing))
        if (const std::string name = entry->d_name; name.ends_with(end) && name.size() > end.size())
            names.push_back(name);
    closedir(listing);
    return names;
}

std::optional<TBytes> ReadStateFile(const std::string& folder, const std::string& name, std::size_t limit)
{
    const TUniqueFd dir = OpenFolder(folder);
    if (!dir)
        return std::nullopt;
    const std::string path = folder + "/" + name;
    const TUniqueFd file(openat(dir.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file && errno == ENOENT)
        return std::nullopt;
    if (!file)
        OpenRefused(TFileAction::OpenFile, path, errno);
    struct stat st { };
    if (fstat(file.Get(), &st) != 0)
        ThrowSystemFileError(TFileAction::OpenFile, path, errno);
    if (!S_ISREG(st.st_mode))
        throw THostFileError(TFileAction::OpenFile, path, TFileFault::NotAFile);
    if (st.st_uid != geteuid())
        throw THostFileError(TFileAction::OpenFile, path, TFileFault::OtherOwner);
    TBytes data(limit + 1);
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = read(file.Get(), data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowSystemFileError(TFileAction::ReadFile, path, errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

void RemoveStateFile(const std::string& folder, const std::string& name)
{
    if (const TUniqueFd dir = OpenFolder(folder))
        unlinkat(dir.Get(), name.c_str(), 0);
}
