// SPDX-License-Identifier: Apache-2.0
// The words for what failed with a file or folder of the machine, made from the typed error.
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "app/FileErrorText.h"

// Each case pairs a typed host file error with the whole message expected for it. The texts follow
// two patterns: a System fault with an errno reads as "could not do the action on the path", then
// a localized reason and, in parentheses, the system's English wording for that errno; the other
// faults get a sentence of their own with no code. A Link fault that carries ENOTDIR or ELOOP is
// worded as a failure of the action, not as a found link.
TEST(FileErrorText, EachFailureOfTheMachinesFilesIsWordedByWhatWasDoneAndWhy)
{
    const struct {
        // The braces give action, path, fault and, where one is shown, an error number. Cases
        // without a number are faults the program found itself rather than failures of a system
        // call.
        THostFileError error;
        // The registry case passes a plain number as its code and expects only the action and the
        // key path, with no reason after them.
        std::string text;
    } cases[] = {
        {{TFileAction::CreateFolder, "/s/tokencert", TFileFault::System, ENOTDIR},
         "Не вдалося створити папку /s/tokencert: частина шляху не є папкою (Not a directory)"},
        {{TFileAction::OpenFolder, "/s", TFileFault::OtherOwner}, "Папка /s належить іншому користувачеві"},
        {{TFileAction::OpenFolder, "/s", TFileFault::OpenToOthers}, "До папки /s можуть записувати інші користувачі"},
        {{TFileAction::OpenFolder, "/s", TFileFault::Link}, "Замість папки /s знайдено посилання"},
        {{TFileAction::OpenFolder, "/s", TFileFault::Link, ENOTDIR},
         "Не вдалося відкрити папку /s: частина шляху не є папкою (Not a directory)"},
        {{TFileAction::CloseFolderToOthers, "/s", TFileFault::System, EPERM},
         "Не вдалося закрити папку від інших користувачів: /s: дію не дозволено (Operation not permitted)"},
        {{TFileAction::ListFolder, "/s", TFileFault::System, EACCES},
         "Не вдалося прочитати папку /s: доступ заборонено (Permission denied)"},
        {{TFileAction::MakeFile, "/s/a.der", TFileFault::System, EROFS},
         "Не вдалося створити файл /s/a.der: файлова система лише для читання (Read-only file system)"},
        {{TFileAction::WriteFile, "/s/a.der", TFileFault::System, ENOSPC},
         "Не вдалося записати файл /s/a.der: немає місця на пристрої (No space left on device)"},
        {{TFileAction::OpenFile, "/s/a.lost", TFileFault::Link, ELOOP},
         "Не вдалося відкрити файл /s/a.lost: забагато символьних посилань (Too many levels of symbolic links)"},
        {{TFileAction::OpenFile, "/s/a.lost", TFileFault::NotAFile}, "Файл /s/a.lost не є звичайним файлом"},
        {{TFileAction::OpenFile, "/s/a.lost", TFileFault::OtherOwner}, "Файл /s/a.lost належить іншому користувачеві"},
        {{TFileAction::ReadFile, "/s/a.lost", TFileFault::System, EIO},
         "Не вдалося прочитати файл /s/a.lost: помилка введення-виведення (Input/output error)"},
        {{TFileAction::CreateMark, "/s/a.der", TFileFault::Exists}, "Позначку вже створено: /s/a.der"},
        {{TFileAction::FindStateFolder, "", TFileFault::NoPlace},
         "Не вдалося визначити папку для копій сертифікатів: не задано XDG_STATE_HOME, а база користувачів не називає "
         "домашньої папки"},
        {{TFileAction::OpenForAppend, "/r.jsonl", TFileFault::NotAFile},
         "Не вдалося відкрити для дописування журнал /r.jsonl: це не звичайний файл"},
        {{TFileAction::Append, "/r.jsonl", TFileFault::System, ENOSPC},
         "Не вдалося дописати журнал /r.jsonl: немає місця на пристрої (No space left on device)"},
        {{TFileAction::Append, "/r.jsonl", TFileFault::PartWritten},
         "Не вдалося дописати журнал /r.jsonl: записано лише частину рядка"},
        {{TFileAction::ReadSettings, "/c.conf", TFileFault::NotAFile},
         "Не вдалося прочитати файл налаштувань /c.conf: це не звичайний файл"},
        {{TFileAction::RememberModule, "", TFileFault::NoPlace}, "Не вдалося запам'ятати модуль: не задано HOME"},
        {{TFileAction::RememberModule, "/c.conf", TFileFault::System, ENOSPC},
         "Не вдалося запам'ятати модуль у файлі /c.conf: немає місця на пристрої (No space left on device)"},
        {{TFileAction::RememberModuleInRegistry, "HKCU\\Software\\tokencert", TFileFault::System, 5},
         "Не вдалося запам'ятати модуль у реєстрі HKCU\\Software\\tokencert"},
    };
    // Every error is checked twice: once through FileErrorText, and once through ErrorText, which
    // takes it as any error and must still produce the same text.
    for (const auto& c : cases) {
        EXPECT_EQ(FileErrorText(c.error), c.text);
        EXPECT_EQ(ErrorText(c.error), c.text) << "caught as any error";
    }
    // An error that is not a host file error comes out of ErrorText as its own message, unchanged.
    EXPECT_EQ(ErrorText(std::runtime_error("Інша помилка")), "Інша помилка");
}
