// SPDX-License-Identifier: Apache-2.0
#include "record/AppendFile.h"

#include <windows.h>

#include "common/WideText.h"

namespace {
HANDLE HandleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

[[noreturn]] void NotAFile(const std::string& path)
{
    throw THostFileError(TFileAction::OpenForAppend, path, TFileFault::NotAFile);
}

// The lock every run takes to look at the file's end and append, so that a line another run is
// writing is never taken for one cut short: one byte far past any end the file reaches, which
// blocks no one's reading or appending. A run waits for it a little, never for ever.
constexpr DWORD kLockOffsetHigh = 0x40000000;

bool Lock(HANDLE file)
{
    for (int tries = 0; tries < 200; ++tries) {
        OVERLAPPED at{};
        at.OffsetHigh = kLockOffsetHigh;
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
            return true;
        if (GetLastError() != ERROR_LOCK_VIOLATION)
            return false;
        Sleep(10);
    }
    return false;
}

void Unlock(HANDLE file)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(file, 0, 1, 0, &at);
}

HANDLE Open(const std::string& path, DWORD access, DWORD flags)
{
    return CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, flags,
                       nullptr);
}
}  // namespace

TAppendFile::TAppendFile(const std::string& path, TAppendUse use) : FPath(path)
{
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        NotAFile(path);
    // Append access alone makes every write land at the end of the file, also on a share
    // (UNC paths are taken as they are); others may read and append meanwhile.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (use == TAppendUse::Private ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE file = Open(path, FILE_APPEND_DATA | FILE_READ_DATA, flags);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        file = Open(path, FILE_APPEND_DATA, flags);
        FReadable = false;
    }
    if (file == INVALID_HANDLE_VALUE)
        ThrowSystemFileError(TFileAction::OpenForAppend, path, static_cast<int>(GetLastError()));
    // A pipe or a device at the path.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        NotAFile(path);
    }
    FHandle = reinterpret_cast<std::intptr_t>(file);
}

TAppendFile::~TAppendFile()
{
    CloseHandle(HandleOf(FHandle));
}

bool TAppendFile::EndsItsLastLine() const
{
    LARGE_INTEGER size{};
    if (!FLocked || !FReadable || !GetFileSizeEx(HandleOf(FHandle), &size) || size.QuadPart == 0)
        return true;
    OVERLAPPED at{};
    const ULONGLONG last = static_cast<ULONGLONG>(size.QuadPart - 1);
    at.Offset = static_cast<DWORD>(last);
    at.OffsetHigh = static_cast<DWORD>(last >> 32);
    char c = '\n';
    DWORD read = 0;
    return !ReadFile(HandleOf(FHandle), &c, 1, &read, &at) || read != 1 || c == '\n';
}

void TAppendFile::Append(std::string_view line)
{
    // Without the lock the line is appended as it is; once it could not be had, it is not
    // waited for again.
    FLocked = FLocked && Lock(HandleOf(FHandle));
    const struct TUnlock {
        HANDLE file;
        bool locked;
        ~TUnlock()
        {
            if (locked)
                Unlock(file);
        }
    } unlock{HandleOf(FHandle), FLocked};
    std::string data = EndsItsLastLine() ? "" : "\n";
    data += line;
    DWORD written = 0;
    if (!WriteFile(HandleOf(FHandle), data.data(), static_cast<DWORD>(data.size()), &written, nullptr))
        ThrowSystemFileError(TFileAction::Append, FPath, static_cast<int>(GetLastError()));
    if (written != data.size())
        throw THostFileError(TFileAction::Append, FPath, TFileFault::PartWritten);
}
