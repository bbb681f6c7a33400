// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A file opened for appending only, shared with other processes that append to it (a network
// share included): each Append is one write at the file's end, so lines of two processes
// never tear or mix. One implementation per platform.
class TAppendFile {
public:
    // Creates the file when missing (Linux: mode 0640 before the umask). Raises
    // std::runtime_error with a Ukrainian text naming the file.
    explicit TAppendFile(const std::string& path);
    ~TAppendFile();
    TAppendFile(const TAppendFile&) = delete;
    TAppendFile& operator=(const TAppendFile&) = delete;

    // Raises std::runtime_error with a Ukrainian text naming the file when not all of data
    // was written.
    void Append(std::string_view data);

private:
    std::string FPath;
    std::intptr_t FHandle;   // the platform's descriptor or handle
};
