#include "app/CommandLine.h"

#include <cctype>

#include "common/Version.h"

namespace {
// Compares without copying: a parameter may be a PIN.
bool IsSwitch(std::string_view param, std::string_view name)
{
    if (param.starts_with('/'))
        return name.starts_with('-') && param.substr(1) == name.substr(1);
    return param == name;
}

constexpr std::string_view FlagSwitches[] = {"-?", "-h", "-help", "--help", "-q", "-a", "-c", "-n"};
constexpr std::string_view ValueSwitches[] = {"-p", "-f", "-m", "-t"};

template <std::size_t N> bool IsOneOf(std::string_view param, const std::string_view (&names)[N])
{
    for (std::string_view name : names)
        if (IsSwitch(param, name))
            return true;
    return false;
}
}

bool HasSwitch(const std::vector<std::string>& args, std::string_view name)
{
    for (std::size_t i = 1; i < args.size(); ++i)
        if (IsSwitch(args[i], name))
            return true;
    return false;
}

std::string GetSwitchValue(const std::vector<std::string>& args, std::string_view name)
{
    for (std::size_t i = 1; i < args.size(); ++i)
        if (IsSwitch(args[i], name))
            return i + 1 < args.size() ? args[i + 1] : std::string();
    return {};
}

std::vector<std::size_t> SwitchValuePositions(const std::vector<std::string>& args, std::string_view name)
{
    std::vector<std::size_t> positions;
    for (std::size_t i = 1; i + 1 < args.size(); ++i)
        if (IsSwitch(args[i], name))
            positions.push_back(i + 1);
    return positions;
}

bool HelpAsked(const std::vector<std::string>& args)
{
    for (std::string_view name : {"-?", "-h", "--help", "-help"})
        if (HasSwitch(args, name))
            return true;
    return false;
}

bool ConsoleModeAsked(const std::vector<std::string>& args)
{
    return HasSwitch(args, "-c") || HasSwitch(args, "-n");
}

namespace {
// "/P", "-PIN", "--pin" …: a mistyped PIN switch, whose value must not reach the screen.
bool LooksLikePinSwitch(std::string_view param)
{
    const std::size_t start = param.find_first_not_of("/-");
    if (start == 0 || start == std::string_view::npos)
        return false;
    std::string name;
    for (char c : param.substr(start))
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "p" || name == "pin";
}
}

std::vector<std::string> UnknownParameters(const std::vector<std::string>& args)
{
    std::vector<std::string> unknown;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (IsOneOf(args[i], ValueSwitches)) {
            ++i;
        } else if (!IsOneOf(args[i], FlagSwitches)) {
            unknown.push_back(args[i]);
            if (LooksLikePinSwitch(args[i]) && i + 1 < args.size()) {
                unknown.push_back("***");
                ++i;
            }
        }
    }
    return unknown;
}

std::string ModuleName(const std::vector<std::string>& args)
{
    if (HasSwitch(args, "-m"))
        return GetSwitchValue(args, "-m");
#ifdef _WIN32
    return "Qelt5CryptokiD.dll";
#else
    return "libQelt5CryptokiD.so";
#endif
}

const char* const HelpText =
    "Параметри командного рядка:\r\n"
    "/p pincode - встановити ПІН-код\r\n"
    "/f path        - встановити каталог для пошуку сертифікатів\r\n"
    "/q                - не виводити повідомлення про завершення\r\n"
    "/a                - виконати для першого активного пристрою і завершити\r\n"
    "/m module      - бібліотека PKCS#11 (модуль токена)\r\n"
    "/c                - працювати в консолі, без вікон\r\n"
    "/t token        - токен з такою міткою або серійним номером\r\n"
    "/n                - показати, що буде записано, нічого не записуючи\r\n"
    "/? -h --help    - ця довідка\r\n"
    "tokencert, версія " TOKENCERT_VERSION "\r\n";
