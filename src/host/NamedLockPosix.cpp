// SPDX-License-Identifier: Apache-2.0
// A token's locks are flock()s on files named after it: the machine's in the system's lock
// folder, the user's in a folder only the user can write. Nothing found at a lock's path is
// followed, written or waited on: what is not a plain file makes that lock unavailable.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

#include "host/UserHome.h"
#include "token/TokenLockScope.h"

namespace {
constexpr const char* kMachineLockFolder = "/run/lock";
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK: a FIFO put in a lock file's place must not hold the run at open().
constexpr int kLockFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

class TDescriptor {
public:
    explicit TDescriptor(int fd = -1) : fd(fd) {}
    TDescriptor(TDescriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    TDescriptor& operator=(TDescriptor&& other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~TDescriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    int Get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }

private:
    int fd;
};

// Whether name in folder is still the file open as file (and not, say, removed and made anew).
bool StillAtPath(const TDescriptor& folder, const std::string& name, const TDescriptor& file)
{
    struct stat held{}, atPath{};
    return fstat(file.Get(), &held) == 0 && fstatat(folder.Get(), name.c_str(), &atPath, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
}

class TFileLock : public TTokenLock {
public:
    TFileLock(TDescriptor folder, std::string name, TDescriptor file)
        : folder(std::move(folder)), name(std::move(name)), file(std::move(file))
    {
    }
    // Removed while still held, so that no file stays behind; a run that waited on it sees
    // it gone once it has the lock and starts over (see TakeLockFile). In the machine's
    // folder another user's file stays: only its owner may remove it.
    ~TFileLock() override
    {
        if (StillAtPath(folder, name, file))
            unlinkat(folder.Get(), name.c_str(), 0);
    }

private:
    TDescriptor folder;
    std::string name;
    TDescriptor file;  // closed last: the lock ends with it
};

// The system's lock folder, when it belongs to root and no one else can replace what is
// in it: nobody else may write there, or only into files of their own (the sticky bit).
TDescriptor MachineLockFolder()
{
    TDescriptor folder(open(kMachineLockFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info{};
    if (!folder || fstat(folder.Get(), &info) != 0 || info.st_uid != 0 ||
        ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0))
        return TDescriptor();
    return folder;
}

// A folder that is the user's and that no one else may write into.
TDescriptor PrivateFolder(TDescriptor folder)
{
    struct stat info{};
    if (!folder || fstat(folder.Get(), &info) != 0 || info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return TDescriptor();
    return folder;
}

// name inside parent, made first when absent.
TDescriptor Subfolder(const TDescriptor& parent, const char* name)
{
    if (!parent)
        return TDescriptor();
    mkdirat(parent.Get(), name, 0700);
    return TDescriptor(openat(parent.Get(), name, kFolderFlags));
}

// The runtime folder the system keeps for the user's id, else a folder of the program's in
// the user's home as the user database names it. The environment is not asked: every run of
// the user, from a session, a service or a stripped environment alike, takes the same lock.
TDescriptor UserLockFolder()
{
    const std::string runtime = "/run/user/" + std::to_string(geteuid());
    if (TDescriptor folder = PrivateFolder(TDescriptor(open(runtime.c_str(), kFolderFlags))))
        return folder;
    const std::string home = UserHome();
    if (home.empty())
        return TDescriptor();
    const TDescriptor folder(open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return PrivateFolder(Subfolder(Subfolder(folder, ".cache"), "tokencert"));
}

// The plain file name in folder, made with mode when absent; nothing else at that path is
// opened. It is never written: a descriptor for reading carries the flock.
TDescriptor OpenLockFile(const TDescriptor& folder, const std::string& name, mode_t mode)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Opened without O_CREAT first: in a sticky folder the kernel may refuse O_CREAT on
        // another user's file (protected_regular) even when it exists.
        TDescriptor file(openat(folder.Get(), name.c_str(), kLockFileFlags));
        if (!file && errno == ENOENT) {
            file = TDescriptor(openat(folder.Get(), name.c_str(), kLockFileFlags | O_CREAT | O_EXCL, mode));
            if (!file && errno == EEXIST)
                continue;
            // The umask must not keep the other users from a lock they share.
            if (file && fchmod(file.Get(), mode) != 0)
                return TDescriptor();
        }
        struct stat info{};
        if (!file || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
            return TDescriptor();
        return file;
    }
    return TDescriptor();
}

TTokenLocking TakeLockFile(TDescriptor folder, const std::string& name, mode_t mode, TTokenLockDeadline deadline)
{
    if (!folder)
        return {TTokenLockOutcome::Unavailable, nullptr};
    for (;;) {
        TDescriptor file = OpenLockFile(folder, name, mode);
        if (!file)
            return {TTokenLockOutcome::Unavailable, nullptr};
        // flock ends with the process, so a killed run leaves no lock behind.
        while (flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return {TTokenLockOutcome::Unavailable, nullptr};
            if (std::chrono::steady_clock::now() >= deadline)
                return {TTokenLockOutcome::Busy, nullptr};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The run that held it may have removed it meanwhile: then the lock is the new
        // file's at that path.
        if (StillAtPath(folder, name, file))
            return {TTokenLockOutcome::Held, std::make_unique<TFileLock>(std::move(folder), name, std::move(file))};
        if (std::chrono::steady_clock::now() >= deadline)
            return {TTokenLockOutcome::Busy, nullptr};
    }
}
}

TTokenLocking TakeTokenLock(TTokenLockScope scope, const std::string& key, TTokenLockDeadline deadline)
{
    const std::string name = key + ".lock";
    // Every user may open the machine's lock file to lock it; only the owner removes it.
    if (scope == TTokenLockScope::Machine)
        return TakeLockFile(MachineLockFolder(), name, 0644, deadline);
    return TakeLockFile(UserLockFolder(), name, 0600, deadline);
}
