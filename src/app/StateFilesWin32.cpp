// SPDX-License-Identifier: Apache-2.0
#include "app/StateFiles.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "common/SystemErrorText.h"
#include "common/WideText.h"

namespace {
[[noreturn]] void Fail(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " " + path + ": " + SystemErrorText(static_cast<int>(GetLastError())));
}

bool IsLink(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
}

std::string StateFolder()
{
    // An unset or empty LOCALAPPDATA gives an empty folder, which means there is no place.
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == L'\0')
        return {};
    return Narrow(local) + "\\tokencert";
}

std::filesystem::path PathOf(const std::string& utf8)
{
    return Widen(utf8);
}

void PrepareStateFolder(const std::string& folder)
{
    const std::wstring dir = Widen(folder);
    // %LOCALAPPDATA% is the user's own; a link planted in the folder's place is refused.
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        Fail("Не вдалося створити папку", folder);
    // A reparse point in the folder's place is refused, while a path whose attributes cannot be
    // read does not count as a link.
    if (IsLink(dir))
        Fail("Замість папки знайдено посилання:", folder);
}

bool CreateNewFile(const std::string& folder, const std::string& name, const TBytes& data)
{
    PrepareStateFolder(folder);
    const std::string path = folder + "\\" + name;
    // Share mode 0 keeps others from opening the file while it is written. CREATE_NEW fails on a
    // taken name, and FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target.
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Only a taken name returns false; every other error is raised.
        if (GetLastError() == ERROR_FILE_EXISTS)
            return false;
        Fail("Не вдалося створити файл", path);
    }
    DWORD written = 0;
    // A short write counts as a failure, and the buffers are flushed before success is reported.
    const bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                    written == data.size() && FlushFileBuffers(file);
    // The handle is closed in every case, before any delete of a failed file.
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(Widen(path).c_str());
        Fail("Не вдалося записати файл", path);
    }
    return true;
}
