// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <unistd.h>

// POSIX only: a file descriptor closed when it goes out of scope; -1 holds none.
class TFd {
public:
    explicit TFd(int descriptor) : fd(descriptor) {}
    ~TFd()
    {
        if (fd >= 0)
            close(fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int fd;
};
