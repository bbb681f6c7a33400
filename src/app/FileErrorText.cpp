// SPDX-License-Identifier: Apache-2.0
#include "app/FileErrorText.h"

#include "common/SystemErrorText.h"

namespace {
// What was being done, before the path.
const char* ActionText(TFileAction action)
{
    // FindStateFolder, and any value not listed, falls through to the state folder text after the
    // switch.
    switch (action) {
    case TFileAction::FindStateFolder: break;
    case TFileAction::CreateFolder: return "Не вдалося створити папку";
    case TFileAction::OpenFolder: return "Не вдалося відкрити папку";
    case TFileAction::CloseFolderToOthers: return "Не вдалося закрити папку від інших користувачів:";
    case TFileAction::ListFolder: return "Не вдалося прочитати папку";
    case TFileAction::MakeFile: return "Не вдалося створити файл";
    case TFileAction::CreateMark: return "Не вдалося створити позначку";
    case TFileAction::WriteFile: return "Не вдалося записати файл";
    case TFileAction::OpenFile: return "Не вдалося відкрити файл";
    case TFileAction::ReadFile: return "Не вдалося прочитати файл";
    case TFileAction::OpenForAppend: return "Не вдалося відкрити для дописування журнал";
    case TFileAction::Append: return "Не вдалося дописати журнал";
    case TFileAction::ReadSettings: return "Не вдалося прочитати файл налаштувань";
    case TFileAction::RememberModule: return "Не вдалося запам'ятати модуль у файлі";
    case TFileAction::RememberModuleInRegistry: return "Не вдалося запам'ятати модуль у реєстрі";
    }
    return "Не вдалося визначити папку для копій сертифікатів";
}

bool IsFolder(TFileAction action)
{
    // These four actions are on folders. FindingText then says "Папка" where it would say "Файл".
    return action == TFileAction::CreateFolder || action == TFileAction::OpenFolder ||
        action == TFileAction::CloseFolderToOthers || action == TFileAction::ListFolder;
}

// What stands at the path, told by itself: the state folder's files and folders.
std::string FindingText(const THostFileError& error)
{
    const std::string& path = error.Path();
    const bool folder = IsFolder(error.Action());
    // An empty result sends FileErrorText on to its action, path and cause text.
    switch (error.Fault()) {
    case TFileFault::OtherOwner: return (folder ? "Папка " : "Файл ") + path + " належить іншому користувачеві";
    case TFileFault::OpenToOthers: return "До папки " + path + " можуть записувати інші користувачі";
    case TFileFault::Link:
        // Where the system told why, its reason is the words.
        return error.Code() == 0 ? "Замість папки " + path + " знайдено посилання" : std::string();
    case TFileFault::NotAFile: return "Файл " + path + " не є звичайним файлом";
    case TFileFault::Exists: return "Позначку вже створено: " + path;
    case TFileFault::System:
    case TFileFault::PartWritten:
    case TFileFault::NoPlace: break;
    }
    return {};
}

// Why the action failed, after the path.
std::string CauseText(const THostFileError& error)
{
    switch (error.Fault()) {
    case TFileFault::NotAFile: return "це не звичайний файл";
    case TFileFault::PartWritten: return "записано лише частину рядка";
    // Every other fault, System and Link among them, is put in the system's words for the code.
    default: return SystemErrorText(error.Code());
    }
}

// The files a run reads and writes on its own name what stands there by itself; the files the
// user names (a record, the settings) say what was being done first.
bool NamedByAction(const THostFileError& error)
{
    // These files were named by the user, so their errors always begin with what was being done
    // and skip FindingText.
    switch (error.Action()) {
    case TFileAction::OpenForAppend:
    case TFileAction::Append:
    case TFileAction::ReadSettings:
    case TFileAction::RememberModule: return true;
    default: return false;
    }
}
}  // namespace

std::string FileErrorText(const THostFileError& error)
{
    // NoPlace has no path to name. RememberModule has its own text for a missing HOME, and every
    // other action is followed by the missing-folder reason.
    if (error.Fault() == TFileFault::NoPlace) {
        if (error.Action() == TFileAction::RememberModule)
            return "Не вдалося запам'ятати модуль: не задано HOME";
        return std::string(ActionText(error.Action())) +
            ": не задано XDG_STATE_HOME, а база користувачів не називає домашньої папки";
    }
    // A registry failure gives only the action and the path, with no cause.
    if (error.Action() == TFileAction::RememberModuleInRegistry)
        return ActionText(error.Action()) + (" " + error.Path());
    if (!NamedByAction(error))
        if (std::string finding = FindingText(error); !finding.empty())
            return finding;
    // A System fault on ReadFile for "/s/a.der" reads "Не вдалося прочитати файл /s/a.der: "
    // followed by the system's words.
    return ActionText(error.Action()) + (" " + error.Path()) + ": " + CauseText(error);
}

std::string ErrorText(const std::exception& error)
{
    // Only THostFileError and its subclasses get file wording. Any other exception shows its own
    // what().
    if (const auto* fileError = dynamic_cast<const THostFileError*>(&error))
        return FileErrorText(*fileError);
    return error.what();
}
