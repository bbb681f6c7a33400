// SPDX-License-Identifier: Apache-2.0
// The locks are flock()s on files of their name: the machine's in the system's lock folder, the
// user's in a folder only the user can write. Nothing found at a lock's path is followed,
// written or waited on: what is not a plain file makes that lock unavailable.
#include "host/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

#include "host/PrivateFolder.h"
#include "host/UniqueFd.h"
#include "host/UserHome.h"

namespace {
constexpr const char* kMachineLockFolder = "/run/lock";
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK: a FIFO put in a lock file's place must not hold the run at open().
constexpr int kLockFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Whether name in folder is still the file open as file (and not, say, removed and made anew).
bool StillAtPath(const TUniqueFd& folder, const std::string& name, const TUniqueFd& file)
{
    struct stat held {
    }, atPath{};
    return fstat(file.Get(), &held) == 0 && fstatat(folder.Get(), name.c_str(), &atPath, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
}

class TFileLock : public TNamedLock {
public:
    TFileLock(TUniqueFd folder, std::string name, TUniqueFd file)
        : FFolder(std::move(folder)), FName(std::move(name)), FFile(std::move(file))
    {
    }
    // Removed while still held, so that no file stays behind; a run that waited on it sees
    // it gone once it has the lock and starts over (see TakeLockFile). In the machine's
    // folder another user's file stays: only its owner may remove it.
    ~TFileLock() override
    {
        if (StillAtPath(FFolder, FName, FFile))
            unlinkat(FFolder.Get(), FName.c_str(), 0);
    }

private:
    TUniqueFd FFolder;
    std::string FName;
    TUniqueFd FFile;  // closed last: the lock ends with it
};

// The system's lock folder, when it belongs to root and no one else can replace what is
// in it: nobody else may write there, or only into files of their own (the sticky bit).
TUniqueFd MachineLockFolder()
{
    TUniqueFd folder(open(kMachineLockFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info { };
    if (!folder || fstat(folder.Get(), &info) != 0 || info.st_uid != 0 ||
        ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0))
        return TUniqueFd();
    return folder;
}

// A folder that is the user's and that no one else may write into.
TUniqueFd PrivateFolder(TUniqueFd folder)
{
    if (!folder || PrivateFolderFault(folder.Get()))
        return TUniqueFd();
    return folder;
}

// name inside parent, made first when absent.
TUniqueFd Subfolder(const TUniqueFd& parent, const char* name)
{
    if (!parent)
        return TUniqueFd();
    mkdirat(parent.Get(), name, 0700);
    return TUniqueFd(openat(parent.Get(), name, kFolderFlags));
}

// The runtime folder the system keeps for the user's id, else a folder of the program's in
// the user's home as the user database names it. The environment is not asked: every run of
// the user, from a session, a service or a stripped environment alike, takes the same lock.
TUniqueFd UserLockFolder()
{
    const std::string runtime = "/run/user/" + std::to_string(geteuid());
    if (TUniqueFd folder = PrivateFolder(TUniqueFd(open(runtime.c_str(), kFolderFlags))))
        return folder;
    const std::string home = UserHome();
    if (home.empty())
        return TUniqueFd();
    const TUniqueFd folder(open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return PrivateFolder(Subfolder(Subfolder(folder, ".cache"), "tokencert"));
}

// The plain file name in folder, made with mode when absent; nothing else at that path is
// opened. It is never written: a descriptor for reading carries the flock.
TUniqueFd OpenLockFile(const TUniqueFd& folder, const std::string& name, mode_t mode)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Opened without O_CREAT first: in a sticky folder the kernel may refuse O_CREAT on
        // another user's file (protected_regular) even when it exists.
        TUniqueFd file(openat(folder.Get(), name.c_str(), kLockFileFlags));
        if (!file && errno == ENOENT) {
            file = TUniqueFd(openat(folder.Get(), name.c_str(), kLockFileFlags | O_CREAT | O_EXCL, mode));
            if (!file && errno == EEXIST)
                continue;
            // The umask must not keep the other users from a lock they share.
            if (file && fchmod(file.Get(), mode) != 0)
                return TUniqueFd();
        }
        struct stat info { };
        if (!file || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
            return TUniqueFd();
        return file;
    }
    return TUniqueFd();
}

TLockTaking TakeLockFile(TUniqueFd folder, const std::string& name, mode_t mode, TLockDeadline deadline)
{
    if (!folder)
        return {TLockOutcome::Unavailable, nullptr};
    for (;;) {
        TUniqueFd file = OpenLockFile(folder, name, mode);
        if (!file)
            return {TLockOutcome::Unavailable, nullptr};
        // flock ends with the process, so a killed run leaves no lock behind.
        while (flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return {TLockOutcome::Unavailable, nullptr};
            if (std::chrono::steady_clock::now() >= deadline)
                return {TLockOutcome::Busy, nullptr};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The run that held it may have removed it meanwhile: then the lock is the new
        // file's at that path.
        if (StillAtPath(folder, name, file))
            return {TLockOutcome::Held, std::make_unique<TFileLock>(std::move(folder), name, std::move(file))};
        if (std::chrono::steady_clock::now() >= deadline)
            return {TLockOutcome::Busy, nullptr};
    }
}
}  // namespace

TLockTaking TakeNamedLock(TLockScope scope, const std::string& name, TLockDeadline deadline)
{
    const std::string file = name + ".lock";
    // Every user may open the machine's lock file to lock it; only the owner removes it.
    if (scope == TLockScope::Machine)
        return TakeLockFile(MachineLockFolder(), file, 0644, deadline);
    return TakeLockFile(UserLockFolder(), file, 0600, deadline);
}
