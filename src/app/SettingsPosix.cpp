// SPDX-License-Identifier: Apache-2.0
#include "app/Settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/XdgPlace.h"

namespace {
// The file's text; empty when there is no such file, or none this user can see (a HOME
// left pointing into another user's folder). A file seen but not readable is named.
std::string ReadText(const std::string& path)
{
    // stat comes first so that a missing file reads as no settings, while a file that exists but
    // will not open is an error.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return {};
    std::ifstream in(path, std::ios::binary);
    // A path that is there but is no regular file, such as a folder, is refused with the EISDIR
    // text, since errno then says nothing about it.
    if (!in || !S_ISREG(st.st_mode))
        throw EBadSetting("Не вдалося прочитати файл налаштувань " + path + ": " +
                          std::strerror(S_ISREG(st.st_mode) ? errno : EISDIR));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TSettings ReadSettingsFile(const std::string& path)
{
    // An empty path, meaning no place is known, gives default settings without touching the disk.
    return path.empty() ? TSettings() : ParseSettings(ReadText(path), path);
}

bool IsModuleLine(const std::string& line)
{
    std::string_view rest = line;
    // When the line is all blanks, find_first_not_of gives npos and the min clamps it to the size,
    // so the whole line is dropped rather than overrunning.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    if (!rest.starts_with("module"))
        return false;
    rest.remove_prefix(6);
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
    // For example "  module = x" counts, while "modules=x" and "#module=x" do not.
    return rest.starts_with('=');
}
}

std::string UserSettingsPlace()
{
    return XdgPlace("XDG_CONFIG_HOME", ".config", "tokencert.conf");
}

TSettingsLayers ReadSettingsFiles(const std::string& machineFile, const std::string& userFile)
{
    // The machine's layer comes first and the user's second, each read on its own, so either file
    // may be missing.
    return {ReadSettingsFile(machineFile), ReadSettingsFile(userFile)};
}

TSettingsLayers ReadSettings()
{
    return ReadSettingsFiles(MachineSettingsFile, UserSettingsPlace());
}

void RememberModule(const std::string& module)
{
    const std::string path = UserSettingsPlace();
    if (path.empty())
        throw std::runtime_error("Не вдалося запам'ятати модуль: не задано HOME");
    // An absent file reads as empty, so the first remembering starts with no lines. Every earlier
    // module line is dropped, so the file ends with exactly one, the new one, after the user's
    // other lines in their order.
    std::vector<std::string> lines;
    {
        std::istringstream text(ReadText(path));
        for (std::string line; std::getline(text, line);)
            if (!IsModuleLine(line))
                lines.push_back(line);
    }
    lines.push_back("module=" + module);
    // The user's file, made with the user's usual permissions where missing.
    std::error_code ec;
    // A failure here is ignored on purpose: if the folder is still missing, opening the file fails
    // and that is reported below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
    // The stream is closed before it is checked, so a failed final flush counts as a failure too.
    out.close();
    if (!out)
        throw std::runtime_error("Не вдалося запам'ятати модуль у файлі " + path + ": " + std::strerror(errno));
}
