// SPDX-License-Identifier: Apache-2.0
#include "host/Settings.h"

#include "common/Utf8Text.h"
#include "host/SettingsPrecedence.h"

namespace {
// Spaces, tabs and carriage returns go from both ends, so CRLF files parse like LF ones; an
// all-blank line gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    // first exists, so the last non-blank does too: "  a b \r" gives first 2, last 4, hence "a b".
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}
}  // namespace

TSettings ParseSettings(std::string_view text, const std::string& fileName)
{
    TSettings settings;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // A last line without "\n" empties the rest and ends the loop; a text ending in "\n" adds
        // no empty line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank and comment lines are counted too, so where names the line as the file shows it.
        ++number;
        if (line.empty() || line.starts_with('#'))
            continue;
        const std::string where = fileName + ", рядок " + std::to_string(number);
        // Only the first "=" splits the line, so "folder=a=b" gives the value "a=b".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw EBadSetting("Хибний рядок налаштувань (" + where + "): «" + EscapeControlCharacters(line) +
                              "»\r\nОчікується ключ=значення: module, folder, log або warn-days.");
        const std::string_view key = Trimmed(line.substr(0, equals));
        TSetting setting{std::string(Trimmed(line.substr(equals + 1))), where};
        if (setting.value.empty())
            throw EBadSetting("Порожнє значення налаштування (" + where + "): «" + EscapeControlCharacters(key) +
                              "»\r\nВкажіть значення або видаліть рядок.");
        // A NUL would cut the value short where the system takes it: a module named after the cut.
        if (HoldsControlCharacter(setting.value))
            throw EBadSetting("Значення налаштування містить керівний символ (" + where + "): «" +
                              EscapeControlCharacters(key) + "» = «" + EscapeControlCharacters(setting.value) +
                              "»\r\nВилучіть із значення символи, показані як \\xNN.");
        // A key set twice keeps the later line's value.
        if (key == "module")
            settings.module = std::move(setting);
        else if (key == "folder")
            settings.folder = std::move(setting);
        else if (key == "log")
            settings.log = std::move(setting);
        else if (key == "warn-days")
            settings.warnDays = std::move(setting);
        else
            throw EBadSetting("Невідомий ключ налаштувань (" + where + "): «" + EscapeControlCharacters(key) +
                              "»\r\nВідомі ключі: module, folder, log, warn-days.");
    }
    return settings;
}

int WarnDaysSetting(const TSettingsLayers& settings)
{
    const TChosenSetting days = ChooseSetting(std::nullopt, settings.user.warnDays, settings.machine.warnDays);
    // No layer set warn-days: the default holds, and nothing is checked.
    if (days.layer == TSettingLayer::None)
        return DefaultWarnDays;
    constexpr int MostDays = 3650;
    int value = 0;
    // At most four plain digits, so stoi cannot overflow and signs, blanks or fractions fail;
    // "0045" gives 45, while "9999" passes this test and is refused just below.
    const bool digits = !days.value.empty() && days.value.size() <= 4 &&
        days.value.find_first_not_of("0123456789") == std::string::npos;
    if (digits)
        value = std::stoi(days.value);
    if (!digits || value > MostDays)
        throw EBadSetting("Хибна кількість днів для попередження про закінчення сертифіката (" + days.where + "): «" +
                          days.value + "»\r\nВкажіть ціле число від 0 до " + std::to_string(MostDays) + ".");
    return value;
}
