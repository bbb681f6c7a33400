// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// What the machine's administrator or the user set for the program: on Linux key=value files
// (/etc/tokencert.conf, then ${XDG_CONFIG_HOME:-~/.config}/tokencert.conf), on Windows the
// values of HKLM\Software\tokencert, then HKCU\Software\tokencert.

// One value and where it was set ("/etc/tokencert.conf, рядок 3", "HKCU\Software\tokencert, значення Module").
struct TSetting {
    std::string value;
    std::string where;
};

struct TSettings {
    std::optional<TSetting> module;
    std::optional<TSetting> folder;
    std::optional<TSetting> log;
    std::optional<TSetting> warnDays;
};

// The user's settings go over the machine's, value by value.
struct TSettingsLayers {
    TSettings machine;
    TSettings user;
};

// A setting that cannot be taken as written; the text names where it is.
class EBadSetting : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings of a key=value file's text: blank lines and "#" comments are allowed, blanks
// around key and value are trimmed. Raises EBadSetting for an unknown key, a line without "=",
// an empty value or one holding a control character (a NUL would cut a path short).
TSettings ParseSettings(std::string_view text, const std::string& fileName);

// How many days before its end a certificate with no renewal in the folder is warned of,
// unless a setting says otherwise.
constexpr int DefaultWarnDays = 30;
// The warn-days setting (registry WarnDays) of the user over the machine's, else the default.
// Raises EBadSetting, naming where, for a value that is not a whole number of days from 0 to 3650.
int WarnDaysSetting(const TSettingsLayers& settings);

// The settings of this machine and user. Raises EBadSetting, or THostFileError for a settings
// file that cannot be read.
TSettingsLayers ReadSettings();
// Where the user's own settings live, as the user would look for them; empty when the
// environment names no such place.
std::string UserSettingsPlace();
// Remembers module as the user's module setting, keeping the user's other settings.
// Raises THostFileError.
void RememberModule(const std::string& module);

#ifndef _WIN32
// The machine's settings file.
constexpr const char* MachineSettingsFile = "/etc/tokencert.conf";
// The settings of machineFile and userFile; a missing file sets nothing, and one that is not a
// regular file (a FIFO) raises THostFileError without being waited on.
TSettingsLayers ReadSettingsFiles(const std::string& machineFile, const std::string& userFile);
#endif
