// SPDX-License-Identifier: Apache-2.0
#include "host/StateFiles.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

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
    if (const std::string problem = StateFolderProblem(folder); !problem.empty())
        throw std::runtime_error(problem);
}

bool CreateNewFile(const std::string& folder, const std::string& name, const TBytes& data)
{
    PrepareStateFolder(folder);
    const std::string path = folder + "\\" + name;
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS)
            return false;
        Fail("Не вдалося створити файл", path);
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                    written == data.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(Widen(path).c_str());
        Fail("Не вдалося записати файл", path);
    }
    return true;
}

std::string StateFolderProblem(const std::string& folder)
{
    // %LOCALAPPDATA% is the user's own; only a link planted in the folder's place is refused.
    return IsLink(Widen(folder)) ? "Замість папки " + folder + " знайдено посилання" : std::string();
}

std::vector<std::string> StateFileNames(const std::string& folder, const std::string& end)
{
    if (const std::string problem = StateFolderProblem(folder); !problem.empty())
        throw std::runtime_error(problem);
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder), error))
        if (const std::string name = Narrow(entry.path().filename().wstring()); name.ends_with(end) && name.size() > end.size())
            names.push_back(name);
    return names;
}

std::optional<TBytes> ReadStateFile(const std::string& folder, const std::string& name, std::size_t limit)
{
    const std::string path = folder + "\\" + name;
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        Fail("Не вдалося відкрити файл", path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(file);
        throw std::runtime_error("Файл " + path + " не є звичайним файлом");
    }
    TBytes data(limit + 1);
    DWORD got = 0;
    const bool ok = ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr);
    CloseHandle(file);
    if (!ok)
        Fail("Не вдалося прочитати файл", path);
    data.resize(got);
    return data;
}

void RemoveStateFile(const std::string& folder, const std::string& name)
{
    DeleteFileW(Widen(folder + "\\" + name).c_str());
}
