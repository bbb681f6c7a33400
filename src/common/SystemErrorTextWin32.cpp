// SPDX-License-Identifier: Apache-2.0
#include "common/SystemErrorText.h"

#include <windows.h>

namespace {
// Ukrainian wording for GetLastError codes from file and network-share access; nullptr sends the
// caller to the bare code.
const char* UkrainianText(int code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return "файл не знайдено";
    case ERROR_PATH_NOT_FOUND: return "шлях не знайдено";
    case ERROR_ACCESS_DENIED: return "доступ заборонено";
    // Both mean another process holds the file or a locked range of it.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "файл зайнятий іншим процесом";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "немає місця на диску";
    case ERROR_WRITE_PROTECT: return "диск захищений від запису";
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return "мережевий шлях не знайдено";
    // A share that dropped mid-operation and an unexpected network failure are told as one broken
    // connection.
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR: return "мережеве з’єднання перервано";
    case ERROR_INVALID_NAME: return "хибна назва файлу";
    case ERROR_DIRECTORY: return "частина шляху не є папкою";
    }
    return nullptr;
}
}  // namespace

std::string SystemErrorText(int code)
{
    // The code follows every text, known or not; no system message is added on Windows.
    const std::string number = "код " + std::to_string(code);
    if (const char* text = UkrainianText(code))
        return std::string(text) + " (" + number + ")";
    // An unlisted code such as 1234 gives "системна помилка (код 1234)".
    return "системна помилка (" + number + ")";
}
