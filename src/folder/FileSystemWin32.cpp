// SPDX-License-Identifier: Apache-2.0
#include "folder/CertFolder.h"
#include "folder/FileSystem.h"
#include "common/WideText.h"

#include <windows.h>

#include <memory>
#include <utility>

const char kFolderSeparator = '\\';

TFolderState ReadFolderFiles(const std::string& folder, TFolderReader& reader)
{
    // Asked without its closing separator, a file answers as a file ("C:\\" keeps it).
    std::string path = folder;
    if (path.size() > 1 && path.back() == kFolderSeparator && path[path.size() - 2] != ':')
        path.pop_back();
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TFolderState::Missing
                                                                              : TFolderState::Unreadable;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return TFolderState::NotAFolder;
    WIN32_FIND_DATAW found;
    // Every entry: those the scan does not read are named too. Hidden, system and read-only
    // files are read like any other.
    const HANDLE search = FindFirstFileW(Widen(folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? TFolderState::Listed : TFolderState::Unreadable;
    // Closed however the scan is left: the reader may throw.
    const std::unique_ptr<void, decltype(&FindClose)> searchGuard(search, &FindClose);
    do {
        const std::string name = Narrow(found.cFileName);
        if (name == "." || name == "..")
            continue;
        // Folders, links to folders and volume labels.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | 0x08)) {
            reader.OnRefused(name, TEntryRefusal::NotAFile);
            continue;
        }
        if (!reader.Wanted(name))
            continue;
        const std::uint64_t size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        if (!reader.SizeWanted(name, size))
            continue;
        // A file of the size wanted reads as empty only when it cannot be read.
        TBytes contents = ReadFileBytes(folder + name);
        if (contents.empty())
            reader.OnRefused(name, TEntryRefusal::Unopened);
        else
            reader.OnFile(name, std::move(contents));
    } while (FindNextFileW(search, &found));
    return TFolderState::Listed;
}

TBytes ReadFileBytes(const std::string& fileName)
{
    // Shared for reading, writing and deleting: the scan must not lock anyone else out.
    const HANDLE file =
        CreateFileW(Widen(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    TBytes data;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        // The size is a 32-bit count, as for every file the scan reads.
        const DWORD size = SetFilePointer(file, 0, nullptr, FILE_END);
        if (size != INVALID_SET_FILE_POINTER && size <= INT32_MAX &&
            SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0) {
            data.resize(size);
            // A short read leaves the rest zero: the size stays the one found at opening.
            DWORD got = 0;
            while (got < size) {
                DWORD n = 0;
                if (!ReadFile(file, data.data() + got, size - got, &n, nullptr) || n == 0)
                    break;
                got += n;
            }
        }
    }
    CloseHandle(file);
    return data;
}
