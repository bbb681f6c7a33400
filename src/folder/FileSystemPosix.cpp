// SPDX-License-Identifier: Apache-2.0
#include "folder/CertFolder.h"
#include "folder/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

const char kFolderSeparator = '/';

namespace {

// Non-blocking, so that a named pipe put in a file's place cannot stall the open; it is then
// turned away as not regular.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

enum class TFileRead { Read, SizeRefused, NotAFile };

// Reads the regular file open at fd when sizeWanted accepts its size. The size is the one found
// here: a short read leaves the rest zero.
TFileRead ReadRegularFile(int fd, const std::function<bool(std::uint64_t)>& sizeWanted, TBytes& data)
{
    struct stat st { };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return TFileRead::NotAFile;
    if (!sizeWanted(static_cast<std::uint64_t>(st.st_size)))
        return TFileRead::SizeRefused;
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return TFileRead::Read;
}

// The directory entry's kind spares a lookup by name for plain files and for what is surely
// no file; links, and entries of file systems that leave the kind open, are looked up
// (following links) so that only regular files are ever opened.
bool IsRegularFile(int dirFd, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_REG: return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st { };
        return fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    default: return false;
    }
}

struct TDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

TFolderState ReadFolderFiles(const std::string& folder, TFolderReader& reader)
{
    // Closed however the scan is left: the reader may throw.
    const std::unique_ptr<DIR, TDirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        switch (errno) {
        case ENOENT: return TFolderState::Missing;
        case ENOTDIR: return TFolderState::NotAFolder;
        default: return TFolderState::Unreadable;
        }
    }
    const int dirFd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (!IsRegularFile(dirFd, *entry)) {
            reader.OnRefused(name, TEntryRefusal::NotAFile);
            continue;
        }
        if (!reader.Wanted(name))
            continue;
        // Size and kind come from the open file, so each file is looked up by name once.
        const int fd = openat(dirFd, entry->d_name, kReadFlags);
        if (fd < 0) {
            reader.OnRefused(name, TEntryRefusal::Unopened);
            continue;
        }
        TBytes data;
        const TFileRead read = ReadRegularFile(
            fd, [&](std::uint64_t size) { return reader.SizeWanted(name, size); }, data);
        close(fd);
        if (read == TFileRead::Read)
            reader.OnFile(name, std::move(data));
        else if (read == TFileRead::NotAFile)
            reader.OnRefused(name, TEntryRefusal::NotAFile);
    }
    return TFolderState::Listed;
}

TBytes ReadFileBytes(const std::string& fileName)
{
    const int fd = open(fileName.c_str(), kReadFlags);
    if (fd < 0)
        return {};
    TBytes data;
    // The size is a 32-bit count, as for every file the scan reads.
    ReadRegularFile(
        fd, [](std::uint64_t size) { return size <= INT32_MAX; }, data);
    close(fd);
    return data;
}
