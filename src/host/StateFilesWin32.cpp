// SPDX-License-Identifier: Apache-2.0
#include "host/StateFiles.h"

#include <windows.h>

#include <cstdlib>
#include <system_error>

#include "common/WideText.h"

namespace {
// Reads GetLastError at once and raises it as the action's system error on path.
[[noreturn]] void Fail(TFileAction action, const std::string& path)
{
    ThrowSystemFileError(action, path, static_cast<int>(GetLastError()));
}

// Any reparse point counts as a link. A path whose attributes cannot be read is not taken for one.
bool IsLink(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
}  // namespace

std::string StateFolder()
{
    // There is no home-folder fallback here: an unset or empty LOCALAPPDATA leaves the place
    // unknown.
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == L'\0')
        return {};
    return Narrow(local) + "\\tokencert";
}

std::filesystem::path PathOf(const std::string& utf8)
{
    // Widened to UTF-16, so non-ASCII names reach the wide file functions intact.
    return Widen(utf8);
}

void PrepareStateFolder(const std::string& folder)
{
    const std::wstring dir = Widen(folder);
    // %LOCALAPPDATA% is the user's own; a link planted in the folder's place is refused.
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        Fail(TFileAction::CreateFolder, folder);
    // The link check runs after creation, so a reparse point already standing at the name is
    // refused as well.
    if (std::optional<THostFileError> fault = StateFolderFault(folder))
        throw *fault;
}

bool CreateNewFile(const std::string& folder, const std::string& name, const TBytes& data)
{
    PrepareStateFolder(folder);
    const std::string path = folder + "\\" + name;
    // CREATE_NEW fails with ERROR_FILE_EXISTS rather than overwrite. FILE_FLAG_OPEN_REPARSE_POINT
    // opens a link at the name itself, not its target. Share mode 0 keeps others out while the
    // file is being written.
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS)
            return false;
        Fail(TFileAction::MakeFile, path);
    }
    DWORD written = 0;
    // A single WriteFile call. A short write counts as failure, and so does a failed flush.
    const bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
        written == data.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok) {
        // The partial file is removed, so the name is free again for a later CreateNewFile.
        DeleteFileW(Widen(path).c_str());
        Fail(TFileAction::WriteFile, path);
    }
    return true;
}

// A folder that does not exist is no fault here. Only a reparse point at the folder's name is
// refused.
std::optional<THostFileError> StateFolderFault(const std::string& folder)
{
    // %LOCALAPPDATA% is the user's own; only a link planted in the folder's place is refused.
    if (IsLink(Widen(folder)))
        return THostFileError(TFileAction::OpenFolder, folder, TFileFault::Link);
    return std::nullopt;
}

std::vector<std::string> StateFileNames(const std::string& folder, const std::string& end)
{
    if (std::optional<THostFileError> fault = StateFolderFault(folder))
        throw *fault;
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload yields no names for a missing or unreadable folder instead of
    // throwing. A name must be longer than end, so a file called only the ending is left out.
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder), error))
        if (const std::string name = Narrow(entry.path().filename().wstring());
            name.ends_with(end) && name.size() > end.size())
            names.push_back(name);
    return names;
}

std::optional<TBytes> ReadStateFile(const std::string& folder, const std::string& name, std::size_t limit)
{
    const std::string path = folder + "\\" + name;
    // The link itself is opened, and the attribute check below then refuses it. FILE_SHARE_READ
    // lets other readers in but not writers.
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Either a missing file or a missing folder means nothing is stored.
        if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        Fail(TFileAction::OpenFile, path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // Only a disk file counts: a pipe, a device, a folder or a link at the name raises NotAFile.
    // The handle is closed first, since the throw passes by the close below.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(file);
        throw THostFileError(TFileAction::OpenFile, path, TFileFault::NotAFile);
    }
    TBytes data(limit + 1);
    DWORD got = 0;
    // One read of limit + 1 bytes. With limit 4096, up to 4097 bytes are read, and got above limit
    // tells the caller the file is longer.
    const bool ok = ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
    CloseHandle(file);
    if (!ok)
        Fail(TFileAction::ReadFile, path);
    data.resize(got);
    return data;
}

void RemoveStateFile(const std::string& folder, const std::string& name)
{
    // A failure, a missing file included, is ignored.
    DeleteFileW(Widen(folder + "\\" + name).c_str());
}
