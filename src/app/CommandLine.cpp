// SPDX-License-Identifier: Apache-2.0
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

#include "common/Version.h"

namespace {
// Compares without copying: a parameter may be a PIN.
bool IsSwitch(std::string_view param, std::string_view name)
{
    // A leading "/" stands for the name's first "-", so "/q" matches "-q" and "/pins" matches
    // "-pins". The rest must be equal byte for byte, so "/Q" and "/qq" match nothing.
    if (param.starts_with('/'))
        return name.starts_with('-') && param.substr(1) == name.substr(1);
    // Without "/", only the exact name matches: "--q" is not "-q".
    return param == name;
}

// Any one of these asks for help. HelpAsked tries each in turn.
constexpr std::string_view HelpSwitches[] = {"-?", "-h", "-help", "--help"};
constexpr std::string_view VersionSwitch = "--version";
// Flags that take no value. IsKnownFlag accepts them, and RepeatedSwitches counts them.
constexpr std::string_view RunFlagSwitches[] = {"-q", "-a", "-c", "-n", "-w"};
// Each of these takes the next parameter as its value. ForEachSwitchPlace and UnknownParameters
// step over that parameter whatever it looks like, so "/p -q" is the PIN "-q", not the flag.
constexpr std::string_view ValueSwitches[] = {"-p", "-f", "-m", "-t", "-l", "-pins"};

// Which of names param is; empty for none.
template <std::size_t N>
std::string_view NameIn(std::string_view param, const std::string_view (&names)[N])
{
    // Returns the table's spelling, not param's: "/q" gives "-q". This lets "/q" and "-q" count as
    // one switch.
    for (std::string_view name : names)
        if (IsSwitch(param, name))
            return name;
    return {};
}

template <std::size_t N>
bool IsOneOf(std::string_view param, const std::string_view (&names)[N])
{
    return !NameIn(param, names).empty();
}

bool IsKnownFlag(std::string_view param)
{
    // Value switches are not listed here. Their callers step over them together with their values.
    return IsOneOf(param, HelpSwitches) || IsSwitch(param, VersionSwitch) || IsOneOf(param, RunFlagSwitches);
}

// Calls visit(i) for each parameter that stands where a switch may stand: all but the values
// of the value switches.
template <class Visit>
void ForEachSwitchPlace(const std::vector<std::string>& args, Visit visit)
{
    // Starts at 1 to pass over the program. For "prog /p /f x", visit sees "/p" at 1, the check
    // below steps past "/f" at 2, and visit then sees "x" at 3.
    for (std::size_t i = 1; i < args.size(); ++i) {
        visit(i);
        // The check runs on args[i] after visit, so visit always sees the value switch itself and
        // never its value.
        if (IsOneOf(args[i], ValueSwitches))
            ++i;
    }
}
}  // namespace

bool HasSwitch(const std::vector<std::string>& args, std::string_view name)
{
    // Unlike SwitchValueIn, every parameter is examined here, including the values of value
    // switches.
    for (std::size_t i = 1; i < args.size(); ++i)
        if (IsSwitch(args[i], name))
            return true;
    return false;
}

std::string GetSwitchValue(const std::vector<std::string>& args, std::string_view name)
{
    return std::string(SwitchValueIn(args, name));
}

std::optional<std::string> GivenSwitchValue(const std::vector<std::string>& args, std::string_view name)
{
    return HasSwitch(args, name) ? std::optional(GetSwitchValue(args, name)) : std::nullopt;
}

std::string_view SwitchValueIn(const std::vector<std::string>& args, std::string_view name)
{
    // Zero means "not found", because ForEachSwitchPlace never visits index 0.
    std::size_t last = 0;
    ForEachSwitchPlace(args, [&](std::size_t i) {
        if (IsSwitch(args[i], name))
            last = i;
    });
    // A switch in last place yields empty even if an earlier occurrence had a value. For "prog /t
    // a /t", last is 3 and 4 is not below the size 4, so the result is empty.
    return last > 0 && last + 1 < args.size() ? std::string_view(args[last + 1]) : std::string_view();
}

std::vector<std::size_t> SwitchValuePositions(const std::vector<std::string>& args, std::string_view name)
{
    std::vector<std::size_t> positions;
    // Values are not stepped over here, so a value that looks like the switch counts as well. For
    // "prog /p /p x" the positions are 2 and 3, and both are wiped.
    for (std::size_t i = 1; i + 1 < args.size(); ++i)
        if (IsSwitch(args[i], name))
            positions.push_back(i + 1);
    return positions;
}

bool HelpAsked(const std::vector<std::string>& args)
{
    for (std::string_view name : HelpSwitches)
        if (HasSwitch(args, name))
            return true;
    return false;
}

bool VersionAsked(const std::vector<std::string>& args)
{
    return HasSwitch(args, VersionSwitch);
}

bool ReportAsked(const std::vector<std::string>& args)
{
    return HasSwitch(args, "-report");
}

bool ConsoleModeAsked(const std::vector<std::string>& args)
{
    // Only /c, /n, --version and /report choose the console. Other switches leave the window.
    return HasSwitch(args, "-c") || HasSwitch(args, "-n") || VersionAsked(args) || ReportAsked(args);
}

namespace {
// "/P", "-PIN", "--pin" …: a mistyped PIN switch, whose value must not reach the screen.
bool LooksLikePinSwitch(std::string_view param)
{
    // Zero means no leading "/" or "-", and npos means the parameter is nothing but those signs.
    // Either way it is no switch. For "--PIN", start is 2 and the name is "pin".
    const std::size_t start = param.find_first_not_of("/-");
    if (start == 0 || start == std::string_view::npos)
        return false;
    std::string name;
    // Each byte goes through unsigned char before tolower, as the library requires for bytes above
    // 127.
    for (char c : param.substr(start))
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "p" || name == "pin";
}
}  // namespace

std::vector<std::string> UnknownParameters(const std::vector<std::string>& args)
{
    std::vector<std::string> unknown;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // A known value switch and its value are skipped together, so a correct "/p 1234" never
        // appears in the list.
        if (IsOneOf(args[i], ValueSwitches)) {
            ++i;
        } else if (!IsKnownFlag(args[i])) {
            unknown.push_back(args[i]);
            // The parameter after a PIN-like switch is listed as "***" and skipped. For "prog /P
            // 1234 /x", the result is "/P", "***", "/x".
            if (LooksLikePinSwitch(args[i]) && i + 1 < args.size()) {
                unknown.push_back("***");
                ++i;
            }
        }
    }
    return unknown;
}

std::vector<std::string> RepeatedSwitches(const std::vector<std::string>& args)
{
    std::vector<std::string> repeated;
    std::vector<std::string_view> seen;
    ForEachSwitchPlace(args, [&](std::size_t i) {
        // Values never reach here, so a PIN that reads like a switch is never counted.
        std::string_view name = NameIn(args[i], RunFlagSwitches);
        if (name.empty())
            name = NameIn(args[i], ValueSwitches);
        if (name.empty())
            return;
        // Only the second occurrence is pushed: "/q -q /q" gives one entry, "-q", as written the
        // second time.
        if (std::count(seen.begin(), seen.end(), name) == 1)
            repeated.push_back(args[i]);
        seen.push_back(name);
    });
    return repeated;
}

// The first five lines are the program's help since its first version, "каталог" and all; the
// later ones line up under "/q" and "/a" in a terminal.
const char* const HelpText =
    "Параметри командного рядка:\r\n"
    "/p pincode - встановити ПІН-код\r\n"
    "/f path        - встановити каталог для пошуку сертифікатів\r\n"
    "/q                - не виводити повідомлення про завершення\r\n"
    "/a                - виконати для першого активного пристрою і завершити\r\n"
    "/m МОДУЛЬ         - бібліотека PKCS#11 (модуль токена)\r\n"
#ifndef _WIN32
    "p11-kit           - без /m і налаштування: модулі, зареєстровані в p11-kit (файл "
    "~/.config/pkcs11/modules/НАЗВА.module з рядком module: ШЛЯХ)\r\n"
#endif
    "/c                - працювати в консолі, без вікон\r\n"
    "/t ТОКЕН          - токен з такою міткою або серійним номером, або URI PKCS#11\r\n"
    "/t *              - усі підключені токени по черзі (токен з міткою «*» так не вибрати)\r\n"
    "/n                - показати, що буде записано, нічого не записуючи\r\n"
    "/l ФАЙЛ           - дописувати до файлу журнал запуску (рядок JSON на кожну подію)\r\n"
    "/report ЖУРНАЛ…   - звіт про токени за журналами запусків\r\n"
    "  [/o ФАЙЛ]       - записати звіт у ФАЙЛ .html або .csv\r\n"
    "/pins ФАЙЛ        - ПІН-коди токенів: у рядку серійний номер або URI токена, пробіл, ПІН-код\r\n"
    "/w                - чекати на токени й обробляти кожен підключений, доки не закрито (Ctrl+C)\r\n"
    "/? -h --help      - ця довідка\r\n"
    "--version         - версія програми\r\n"
#ifdef _WIN32
    "Налаштування      - реєстр HKLM і HKCU\\Software\\tokencert (Module, Folder, Log, WarnDays)\r\n"
#else
    "Налаштування      - /etc/tokencert.conf, ~/.config/tokencert.conf (module=, folder=, log=, warn-days=)\r\n"
#endif
    "tokencert, версія " TOKENCERT_VERSION TOKENCERT_EDITION " — ліцензія Apache License 2.0\r\n";

const char* const VersionText = "tokencert " TOKENCERT_VERSION TOKENCERT_EDITION;
