// SPDX-License-Identifier: Apache-2.0
#include "app/record/AppendFile.h"

#include <windows.h>

#include <stdexcept>

#include "common/WideText.h"

namespace {
HANDLE HandleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}
}

TAppendFile::TAppendFile(const std::string& path) : FPath(path)
{
    // Append access alone makes every write land at the end of the file, also on a share
    // (UNC paths are taken as they are); others may read and append meanwhile.
    const HANDLE file = CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("Не вдалося відкрити для дописування журнал " + path + " (код " +
                                 std::to_string(GetLastError()) + ")");
    FHandle = reinterpret_cast<std::intptr_t>(file);
}

TAppendFile::~TAppendFile()
{
    CloseHandle(HandleOf(FHandle));
}

void TAppendFile::Append(std::string_view data)
{
    DWORD written = 0;
    if (!WriteFile(HandleOf(FHandle), data.data(), static_cast<DWORD>(data.size()), &written, nullptr))
        throw std::runtime_error("Не вдалося дописати журнал " + FPath + " (код " + std::to_string(GetLastError()) + ")");
    if (written != data.size())
        throw std::runtime_error("Не вдалося дописати журнал " + FPath + ": записано лише частину рядка");
}
