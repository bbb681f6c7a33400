// SPDX-License-Identifier: Apache-2.0
#include "app/record/AppendFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

TAppendFile::TAppendFile(const std::string& path) : FPath(path)
{
    // Readable by the administrator's group as well: a record is for looking back at runs.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0)
        throw std::runtime_error("Не вдалося відкрити для дописування журнал " + path + ": " + std::strerror(errno));
    FHandle = fd;
}

TAppendFile::~TAppendFile()
{
    close(static_cast<int>(FHandle));
}

void TAppendFile::Append(std::string_view data)
{
    // One write, not a loop: a rest written later could land after another process's line.
    ssize_t n;
    do
        n = write(static_cast<int>(FHandle), data.data(), data.size());
    while (n < 0 && errno == EINTR);
    if (n < 0)
        throw std::runtime_error("Не вдалося дописати журнал " + FPath + ": " + std::strerror(errno));
    if (static_cast<std::size_t>(n) != data.size())
        throw std::runtime_error("Не вдалося дописати журнал " + FPath + ": записано лише частину рядка");
}
