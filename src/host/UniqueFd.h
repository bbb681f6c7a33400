// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <unistd.h>

#include <utility>

// POSIX only: a file descriptor closed when it goes out of scope; -1 holds none.
class TUniqueFd {
public:
    explicit TUniqueFd(int fd = -1) : FFd(fd) { }
    TUniqueFd(TUniqueFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) { }
    TUniqueFd& operator=(TUniqueFd&& other) noexcept
    {
        std::swap(FFd, other.FFd);
        return *this;
    }
    ~TUniqueFd()
    {
        if (FFd >= 0)
            close(FFd);
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    int Get() const { return FFd; }
    explicit operator bool() const { return FFd >= 0; }
    // Hands the descriptor over: it is no longer closed here.
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};
