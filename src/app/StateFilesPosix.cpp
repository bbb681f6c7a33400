// SPDX-License-Identifier: Apache-2.0
#include "app/StateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "app/XdgPlace.h"
#include "common/SystemErrorText.h"
#include "common/UniqueFd.h"

namespace {
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error)
{
    throw std::runtime_error(what + " " + path + ": " + SystemErrorText(error));
}

// Makes each missing folder of path, for the user alone.
void MakeFolders(const std::string& path)
{
    // The search starts at 1 so that the leading slash of an absolute path gives no empty part.
    // For example, "/a/b" makes "/a", then "/a/b"; when no slash is left, substr takes the whole
    // path. Folders that already exist are accepted as they are.
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            Fail("Не вдалося створити папку", part, errno);
        if (slash == std::string::npos)
            return;
    }
}

// The folder, made where missing, as a descriptor; the folder itself must be a folder of this
// user's, not a link planted in its place.
int OpenStateFolder(const std::string& folder)
{
    MakeFolders(folder);
    // O_NOFOLLOW refuses a link in the folder's place, and O_DIRECTORY refuses anything that is
    // not a folder.
    TFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0)
        Fail("Не вдалося відкрити папку", folder, errno);
    struct stat st {};
    if (fstat(dir.fd, &st) != 0)
        Fail("Не вдалося відкрити папку", folder, errno);
    if (st.st_uid != geteuid())
        Fail("Папка належить іншому користувачеві:", folder, EPERM);
    // If any group or other bit is set, the folder is narrowed to 0700 through the descriptor, not
    // through the path.
    if ((st.st_mode & 077) != 0 && fchmod(dir.fd, 0700) != 0)
        Fail("Не вдалося закрити папку від інших користувачів:", folder, errno);
    // dir gives up the descriptor, which passes to the caller, who wraps it again.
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

void PrepareStateFolder(const std::string& folder)
{
    // The descriptor is only kept for the checks inside OpenStateFolder.
    const TFd dir(OpenStateFolder(folder));
}

bool CreateNewFile(const std::string& folder, const std::string& name, const TBytes& data)
{
    const TFd dir(OpenStateFolder(folder));
    const std::string path = folder + "/" + name;
    // The file is opened relative to the checked folder's descriptor, not by path. O_EXCL makes a
    // taken name return false, O_NOFOLLOW refuses a link at the name, and the file gets mode 0600.
    const TFd file(openat(dir.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0 && errno == EEXIST)
        return false;
    if (file.fd < 0)
        Fail("Не вдалося створити файл", path, errno);
    std::size_t written = 0;
    while (written < data.size()) {
        // Writes can be partial, so the loop continues from the count written so far, and an
        // interrupted write is tried again.
        const ssize_t n = write(file.fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes zero bytes is reported as ENOSPC. The partial file is removed, so
            // a failure leaves no file behind.
            const int error = n < 0 ? errno : ENOSPC;
            unlinkat(dir.fd, name.c_str(), 0);
            Fail("Не вдалося записати файл", path, error);
        }
        written += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before true is returned; a failed sync also removes the file.
    if (fsync(file.fd) != 0) {
        const int error = errno;
        unlinkat(dir.fd, name.c_str(), 0);
        Fail("Не вдалося записати файл", path, error);
    }
    return true;
}
