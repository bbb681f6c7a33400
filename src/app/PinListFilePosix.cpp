// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "app/PinList.h"
#include "common/Pin.h"
#include "common/Wipe.h"
#include "host/UniqueFd.h"

namespace {
// A list of PINs is small; anything larger is not one.
constexpr off_t MaxPinListBytes = 1 << 20;

// Every refusal throws, so nothing after a failed check runs.
[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    throw std::runtime_error("Файл ПІН-кодів «" + path + "» не взято: " + why);
}

std::string OpenFault(int error)
{
    switch (error) {
    case ENOENT: return "його немає.";
    // O_NOFOLLOW makes open fail with ELOOP when the path itself is a symbolic link.
    case ELOOP: return "це символьне посилання; вкажіть сам файл.";
    case EACCES: return "немає дозволу його читати.";
    default: return "його не вдалося відкрити (код помилки " + std::to_string(error) + ").";
    }
}

std::string Mode(mode_t mode)
{
    char text[8];
    // 07777 keeps the permission bits and the setuid, setgid and sticky bits: 0644 gives "0644".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A read buffer that is wiped however the reading ends: it holds PINs.
struct TReadBuffer {
    char bytes[4096];
    // The destructor wipes the bytes on a normal end and when a refusal throws.
    ~TReadBuffer() { SecureWipe(std::span<char>(bytes)); }
};
}  // namespace

void ReadOwnerOnlyFile(const std::string& path, TPin& content)
{
    // Neither a link planted in the file's place nor a FIFO that would hold the run for ever.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        Refuse(path, OpenFault(errno));
    const TUniqueFd file(fd);
    struct stat facts { };
    // fstat on the open descriptor checks the file actually opened, not whatever the path names
    // afterwards.
    if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode))
        Refuse(path, "це не звичайний файл.");
    if (facts.st_uid != geteuid())
        Refuse(path, "він належить іншому користувачеві. Файл з ПІН-кодами має бути вашим власним.");
    // Any group or other bit refuses the file: 0640 is refused, 0600 is taken.
    if ((facts.st_mode & 077) != 0)
        Refuse(path,
               "його дозволи " + Mode(facts.st_mode) +
                   " дають доступ іншим користувачам. Залиште доступ лише собі: chmod 600 " + path);
    // The size is checked before reading and again after every read, because the file may grow
    // meanwhile.
    if (facts.st_size > MaxPinListBytes)
        Refuse(path, "він завеликий для файлу ПІН-кодів.");
    TReadBuffer buffer;
    for (;;) {
        const ssize_t got = read(fd, buffer.bytes, sizeof buffer.bytes);
        // A read cut short by a signal is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Refuse(path, OpenFault(errno));
        // A read of zero bytes is the end of the file.
        if (got == 0)
            break;
        content.Append(std::string_view(buffer.bytes, static_cast<std::size_t>(got)));
        if (content.Text().size() > static_cast<std::size_t>(MaxPinListBytes))
            Refuse(path, "він завеликий для файлу ПІН-кодів.");
    }
}
