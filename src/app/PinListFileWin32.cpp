// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include <span>
#include <stdexcept>

#include "app/PinList.h"
#include "common/Pin.h"
#include "common/WideText.h"
#include "common/Wipe.h"

namespace {
constexpr DWORD MaxPinListBytes = 1 << 20;

[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    throw std::runtime_error("Файл ПІН-кодів «" + path + "» не взято: " + why);
}

class THandle {
public:
    explicit THandle(HANDLE opened) : handle(opened) { }
    ~THandle() { CloseHandle(handle); }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    const HANDLE handle;
};

struct TReadBuffer {
    char bytes[4096];
    ~TReadBuffer() { SecureWipe(std::span<char>(bytes)); }
};
}  // namespace

// Windows has no owner-only mode bits to check: the file is taken when it is a regular file of
// its own (no link, no device, no pipe); that only its owner can read it is left to the folder
// it lies in (the user's profile), as the manual says.
void ReadOwnerOnlyFile(const std::string& path, TPin& content)
{
    const HANDLE opened = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        Refuse(path, "його не вдалося відкрити (код помилки " + std::to_string(GetLastError()) + ").");
    const THandle file(opened);
    BY_HANDLE_FILE_INFORMATION facts{};
    if (GetFileType(file.handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.handle, &facts) ||
        (facts.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        Refuse(path, "це не звичайний файл.");
    if (facts.nFileSizeHigh != 0 || facts.nFileSizeLow > MaxPinListBytes)
        Refuse(path, "він завеликий для файлу ПІН-кодів.");
    TReadBuffer buffer;
    DWORD got = 0;
    while (ReadFile(file.handle, buffer.bytes, sizeof buffer.bytes, &got, nullptr) && got > 0) {
        content.Append(std::string_view(buffer.bytes, got));
        if (content.Text().size() > MaxPinListBytes)
            Refuse(path, "він завеликий для файлу ПІН-кодів.");
    }
}
