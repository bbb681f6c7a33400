// SPDX-License-Identifier: Apache-2.0
#include "common/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace {
// Ukrainian wording for the errno values file operations commonly report; nullptr for the rest,
// which fall back to the bare number.
const char* UkrainianText(int code)
{
    switch (code) {
    case ENOENT: return "немає такого файлу або папки";
    case ENOTDIR: return "частина шляху не є папкою";
    case EISDIR: return "це папка";
    case EACCES: return "доступ заборонено";
    case EPERM: return "дію не дозволено";
    case EROFS: return "файлова система лише для читання";
    case ENOSPC: return "немає місця на пристрої";
    case EDQUOT: return "вичерпано квоту диска";
    case EFBIG: return "файл завеликий";
    case EIO: return "помилка введення-виведення";
    case ELOOP: return "забагато символьних посилань";
    case ENAMETOOLONG: return "задовга назва файлу";
    case EEXIST: return "файл уже існує";
    case ENXIO: return "немає такого пристрою або адреси";
    case EAGAIN: return "ресурс тимчасово недоступний";
    case EBUSY: return "пристрій або ресурс зайнятий";
    // The per-process and system-wide limits on open files share one wording.
    case EMFILE:
    case ENFILE: return "забагато відкритих файлів";
    case ESTALE: return "застарілий дескриптор мережевого файлу";
    case ENOMEM: return "не вистачає пам’яті";
    }
    return nullptr;
}
}  // namespace

std::string SystemErrorText(int code)
{
    // Copied at once, since std::strerror may hand back a buffer that a later call overwrites;
    // both branches append this system text.
    const std::string system = std::strerror(code);
    if (const char* text = UkrainianText(code))
        return std::string(text) + " (" + system + ")";
    // An unlisted code, say 71, gives "системна помилка 71" followed by the system's own text in
    // parentheses.
    return "системна помилка " + std::to_string(code) + " (" + system + ")";
}
