// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "host/HostFileError.h"

// Shared: a record others may name and share (created readable by the group, a link
// followed). Private: a file in the user's own state folder (created for the user alone,
// never through a link).
enum class TAppendUse { Shared, Private };

// A file opened for appending only, shared with other processes that append to it (a network
// share included): each Append is one write at the file's end, so lines of two processes
// never tear or mix. One implementation per platform.
class TAppendFile {
public:
    // Creates the file when missing (Linux: mode 0640 or 0600 before the umask). Never waits
    // for anything at the path. Raises THostFileError (OpenForAppend): NotAFile for a path that
    // names something else than a regular file (a folder, a FIFO, a device), which is never
    // taken as a record, as writing there could hold the run for ever.
    explicit TAppendFile(const std::string& path, TAppendUse use = TAppendUse::Shared);
    ~TAppendFile();
    TAppendFile(const TAppendFile&) = delete;
    TAppendFile& operator=(const TAppendFile&) = delete;

    // Appends line (which ends with its line end). Where the file can be read and does not end
    // with a line end (a line cut short by a full disk), a line end goes first, in the same
    // write; other runs append under a lock meanwhile, so that their lines are whole. Raises
    // THostFileError (Append) when not all of it was written.
    void Append(std::string_view line);

    // Appends to path from now on, opened as the constructor opens it; raises as it does, and
    // then keeps the file it had.
    void MoveTo(const std::string& path, TAppendUse use)
    {
        TAppendFile other(path, use);
        std::swap(FPath, other.FPath);
        std::swap(FHandle, other.FHandle);
        std::swap(FReadable, other.FReadable);
        std::swap(FLocked, other.FLocked);
    }

private:
    bool EndsItsLastLine() const;
    std::string FPath;
    std::intptr_t FHandle;  // the platform's descriptor or handle
    bool FReadable = true;  // some records take lines from everyone and show them to nobody
    bool FLocked = true;    // the file's end is looked at only under the runs' lock
};
