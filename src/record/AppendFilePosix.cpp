// SPDX-License-Identifier: Apache-2.0
#include "record/AppendFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {
[[noreturn]] void NotAFile(const std::string& path)
{
    throw THostFileError(TFileAction::OpenForAppend, path, TFileFault::NotAFile);
}

// Keeps room for size bytes at the file's end before they are written: a full disk then
// refuses the whole line instead of taking its beginning. False when there is no room; a file
// system that keeps no room ahead is no reason to fail.
bool ReserveRoom(int fd, off_t end, std::size_t size)
{
#ifdef FALLOC_FL_KEEP_SIZE
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, end, static_cast<off_t>(size)) != 0)
        return errno != ENOSPC && errno != EDQUOT;  // not every file system keeps room
#else
    (void)fd, (void)end, (void)size;
#endif
    return true;
}

// The lock every run takes to look at the file's end and append, so that a line another run is
// writing is never taken for one cut short. A run waits for it a little, never for ever: someone
// else may hold it.
bool Lock(int fd)
{
    for (int tries = 0; tries < 200; ++tries) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
}  // namespace

TAppendFile::TAppendFile(const std::string& path, TAppendUse use) : FPath(path)
{
    // Readable by the administrator's group as well: a record is for looking back at runs.
    const bool shared = use == TAppendUse::Shared;
    const int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | (shared ? 0 : O_NOFOLLOW);
    const mode_t mode = shared ? 0640 : 0600;
    int fd = open(path.c_str(), O_RDWR | flags, mode);
    if (fd < 0 && errno == EACCES) {
        fd = open(path.c_str(), O_WRONLY | flags, mode);
        FReadable = false;
    }
    if (fd < 0) {
        const int error = errno;
        struct stat st { };
        // A FIFO without a reader (ENXIO), a folder (EISDIR), a link in a private place.
        if ((shared ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) == 0 && !S_ISREG(st.st_mode))
            NotAFile(path);
        ThrowSystemFileError(TFileAction::OpenForAppend, path, error);
    }
    struct stat st { };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        NotAFile(path);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FHandle = fd;
}

TAppendFile::~TAppendFile()
{
    close(static_cast<int>(FHandle));
}

bool TAppendFile::EndsItsLastLine() const
{
    const int fd = static_cast<int>(FHandle);
    if (!FLocked)
        return true;
    struct stat st { };
    char last = '\n';
    if (FReadable && fstat(fd, &st) == 0 && st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) == 1)
        return last == '\n';
    return true;
}

void TAppendFile::Append(std::string_view line)
{
    const int fd = static_cast<int>(FHandle);
    // Without the lock the line is appended as it is; once it could not be had, it is not
    // waited for again.
    FLocked = FLocked && Lock(fd);
    const struct TUnlock {
        int fd;
        ~TUnlock() { flock(fd, LOCK_UN); }
    } unlock{fd};
    std::string data = EndsItsLastLine() ? "" : "\n";
    data += line;
    struct stat st { };
    if (fstat(fd, &st) == 0 && !ReserveRoom(fd, st.st_size, data.size()))
        ThrowSystemFileError(TFileAction::Append, FPath, errno);
    // One write, not a loop: a rest written later could land after another process's line.
    ssize_t n;
    do
        n = write(fd, data.data(), data.size());
    while (n < 0 && errno == EINTR);
    if (n < 0)
        ThrowSystemFileError(TFileAction::Append, FPath, errno);
    if (static_cast<std::size_t>(n) != data.size())
        throw THostFileError(TFileAction::Append, FPath, TFileFault::PartWritten);
}
