#include "certs/CertFolder.h"
#include "certs/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char kFolderSeparator = '/';

void ListFolder(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
                const std::function<void(const TFolderEntry&)>& onEntry)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (!wanted(entry->d_name))
            continue;
        struct stat st {};
        // Follows links: a link to a regular file is read like the file itself.
        if (fstatat(dirFd, entry->d_name, &st, 0) != 0)
            continue;
        onEntry(TFolderEntry{entry->d_name, static_cast<std::uint64_t>(st.st_size), S_ISREG(st.st_mode)});
    }
    closedir(dir);
}

TBytes ReadFileBytes(const std::string& fileName)
{
    // Non-blocking, so that a named pipe put in the file's place cannot stall the open; it is
    // then turned away as not regular.
    const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    TBytes data;
    struct stat st {};
    // The size is a 32-bit count, as for every file the scan reads.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= INT32_MAX) {
        data.resize(static_cast<std::size_t>(st.st_size));
        // A short read leaves the rest zero: the size stays the one found at opening.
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
    }
    close(fd);
    return data;
}
