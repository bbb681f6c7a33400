// SPDX-License-Identifier: Apache-2.0
#include "app/ModuleChoice.h"

#include <filesystem>

#include "app/CommandLine.h"
#include "app/RunText.h"
#include "host/SettingsPrecedence.h"

// On Windows the list is empty, so ChooseModule falls through to DefaultModule when no setting
// names a module.
std::vector<std::string> P11KitProxyPlaces()
{
#ifdef _WIN32
    return {};
#else
    std::vector<std::string> places;
#ifdef TOKENCERT_MULTIARCH
    // Adjacent string literals join at compile time; the multiarch place is tried before the
    // generic ones.
    places.push_back("/usr/lib/" TOKENCERT_MULTIARCH "/p11-kit-proxy.so");
#endif
    places.push_back("/usr/lib64/p11-kit-proxy.so");
    places.push_back("/usr/lib/p11-kit-proxy.so");
    return places;
#endif
}

TModuleChoice ChooseModule(const std::vector<std::string>& args, const TSettingsLayers& settings,
                           const std::vector<std::string>& proxyPlaces)
{
    const TChosenSetting module =
        ChooseSetting(GivenSwitchValue(args, "-m"), settings.user.module, settings.machine.module);
    // The layer decides the origin text shown to the user: the /m switch, or the settings place
    // that held the value.
    if (module.layer == TSettingLayer::CommandLine)
        return {module.value, "параметр /m"};
    if (module.layer != TSettingLayer::None)
        return {module.value, "налаштування " + module.where};
    for (const std::string& place : proxyPlaces) {
        std::error_code ec;
        // The error_code overload makes a path that cannot be checked count as absent instead of
        // throwing; the first regular file found wins.
        if (std::filesystem::is_regular_file(place, ec))
            return {place, "p11-kit, що відкриває всі зареєстровані в ньому модулі"};
    }
    // The last resort, reached only when no setting names a module and no p11-kit proxy was found.
    return {DefaultModule, "типова назва модуля"};
}

TModuleChoice PickedModule(const std::string& module)
{
    return {module, "вибрано у вікні"};
}

namespace {
std::string ModuleAdvice(bool canPick)
{
    if (canPick)
        return "Натисніть «" + std::string(ModulePickerButton) +
            "» і виберіть файл модуля токена, програма його запам'ятає.";
#ifdef _WIN32
    return "Вкажіть модуль токена параметром /m або значенням Module у розділі реєстру " + UserSettingsPlace() + ".";
#else
    // An empty settings place falls back to the conventional config file path in the advice.
    const std::string place = UserSettingsPlace();
    return "Вкажіть модуль токена параметром /m або рядком module=ШЛЯХ у файлі " +
        (place.empty() ? std::string("~/.config/tokencert.conf") : place) + ".";
#endif
}
}  // namespace

std::string NoTokenListedText(const TModuleChoice& choice, bool proxy, const std::vector<std::string>& reached,
                              bool canPick)
{
    std::string text =
        std::string(NoTokensText) + "\r\nМодуль: " + choice.module + "\r\nЗвідки: " + choice.origin + ".";
    // A directly named module gets advice only when the window can pick a file; the p11-kit text
    // below always ends with it.
    if (!proxy)
        return canPick ? text + "\r\n" + ModuleAdvice(true) : text;
    if (reached.empty()) {
        // An empty list is stated outright, so the user can tell that p11-kit opened nothing apart
        // from finding no token.
        text += "\r\np11-kit не відкрив жодного модуля.";
    } else {
        text += "\r\np11-kit відкрив модулі:";
        for (const std::string& module : reached)
            text += "\r\n  " + module;
    }
    return text +
        "\r\nЯкщо модуля вашого токена тут немає, зареєструйте його в p11-kit: файл "
        "~/.config/pkcs11/modules/НАЗВА.module (для всіх користувачів — /etc/pkcs11/modules/НАЗВА.module) "
        "з рядком «module: ШЛЯХ_ДО_МОДУЛЯ».\r\n" +
        ModuleAdvice(canPick);
}

std::string ModuleLoadFailedText(const TModuleChoice& choice, const std::string& detail, bool canPick)
{
    const std::string text = "Не вдається завантажити бібліотеку PKCS#11 " + choice.module +
        "\r\nЗвідки: " + choice.origin + ".\r\n" + ModuleAdvice(canPick);
    // The loader's own detail comes last, and only when there is one.
    return detail.empty() ? text : text + "\r\n" + detail;
}
