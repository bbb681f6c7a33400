// SPDX-License-Identifier: Apache-2.0
#include "host/Settings.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/Utf8Text.h"
#include "common/WideText.h"
#include "host/HostFileError.h"

namespace {
// The path under both HKLM and HKCU. KeyName spells the same path for messages, so the two are
// kept alike.
constexpr const wchar_t* KeyPath = L"Software\\tokencert";

// Holds a key opened by the registry calls and closes it on every way out, throws from Bad
// included. Null holds none.
class TRegKey {
public:
    ~TRegKey()
    {
        if (key != nullptr)
            RegCloseKey(key);
    }
    HKEY key = nullptr;
};

// Any root other than HKLM is named as HKCU. The name serves in messages and as the user's
// settings place.
std::string KeyName(HKEY root)
{
    return root == HKEY_LOCAL_MACHINE ? "HKLM\\Software\\tokencert" : "HKCU\\Software\\tokencert";
}

// Every registry fault ends here as EBadSetting: the fault, then the key and value in brackets,
// then on a new line the hint for what to do.
[[noreturn]] void Bad(const std::string& what, const std::string& where, const std::string& hint)
{
    throw EBadSetting("Налаштування tokencert у реєстрі: " + what + " (" + where + ")\r\n" + hint);
}

// Two passes. The first asks for the needed length, terminating NUL included, and the second fills
// a buffer of that length. If either fails, the text is kept as it was, unexpanded.
std::wstring Expanded(const std::wstring& text)
{
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (n == 0)
        return text;
    std::vector<wchar_t> expanded(n);
    return ExpandEnvironmentStringsW(text.c_str(), expanded.data(), n) == 0 ? text : std::wstring(expanded.data());
}

// Maps a value name to the TSettings field it fills, or null for any other name, the default
// value's empty name included.
std::optional<TSetting>* SlotOf(TSettings& settings, const std::wstring& name)
{
    // Registry value names are not case-sensitive.
    if (_wcsicmp(name.c_str(), L"Module") == 0)
        return &settings.module;
    if (_wcsicmp(name.c_str(), L"Folder") == 0)
        return &settings.folder;
    if (_wcsicmp(name.c_str(), L"Log") == 0)
        return &settings.log;
    if (_wcsicmp(name.c_str(), L"WarnDays") == 0)
        return &settings.warnDays;
    return nullptr;
}

// A key that is missing or cannot be opened gives empty settings, so the other layer still counts.
// Inside an opened key, a value that is unknown, unreadable, empty, of a wrong type or holding a
// control character raises instead.
TSettings ReadKey(HKEY root)
{
    TSettings settings;
    TRegKey key;
    if (RegOpenKeyExW(root, KeyPath, 0, KEY_QUERY_VALUE, &key.key) != ERROR_SUCCESS)
        return settings;
    // Enumerates by index until ERROR_NO_MORE_ITEMS. Only the name, type and data size are asked
    // here; the data is then read by name.
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0, size = 0;
        const LONG rc = RegEnumValueW(key.key, i, name, &nameLength, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        // A failed enumeration step leaves the name empty, and the check below then refuses it as
        // unknown.
        const std::wstring valueName(name, rc == ERROR_SUCCESS ? nameLength : 0);
        const std::string where = KeyName(root) + ", значення " + Narrow(valueName);
        std::optional<TSetting>* slot = SlotOf(settings, valueName);
        // The unnamed default value has an empty name and no slot, so it is skipped rather than
        // refused.
        if (rc != ERROR_SUCCESS || (slot == nullptr && !valueName.empty()))
            Bad("невідоме значення", where, "Відомі значення: Module, Folder, Log, WarnDays.");
        if (slot == nullptr)
            continue;
        // A number of days is set as a number as often as as text.
        if (slot == &settings.warnDays && type == REG_DWORD) {
            // A DWORD of 30 becomes the text "30", the same as a REG_SZ holding "30".
            DWORD days = 0, read = sizeof days;
            if (RegQueryValueExW(key.key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&days), &read) !=
                ERROR_SUCCESS)
                Bad("значення не прочитано", where, "Перевірте права на розділ реєстру.");
            *slot = TSetting{std::to_string(days), where};
            continue;
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            Bad("значення не є рядком", where, "Потрібен тип REG_SZ або REG_EXPAND_SZ.");
        // One element beyond size keeps the buffer NUL-terminated even when the stored data has no
        // NUL of its own. For example, 6 bytes get 4 wide slots.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        DWORD read = size;
        if (RegQueryValueExW(key.key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                             &read) != ERROR_SUCCESS)
            Bad("значення не прочитано", where, "Перевірте права на розділ реєстру.");
        // The whole data: a NUL inside would cut the value short where the system takes it.
        std::wstring value(data.data(), std::min<std::size_t>(read, size) / sizeof(wchar_t));
        // Trailing NULs are dropped: a REG_SZ "abc" stored with its NUL reads as 8 bytes and
        // leaves "abc". An all-NUL value makes find_last_not_of return npos, which plus one is 0,
        // so the value is emptied.
        value.erase(value.find_last_not_of(L'\0') + 1);
        // A value with a NUL inside is not expanded and is passed on to the checks below as read.
        if (type == REG_EXPAND_SZ && value.find(L'\0') == std::wstring::npos)
            value = Expanded(value);
        if (value.empty())
            Bad("порожнє значення", where, "Вкажіть значення або видаліть його.");
        const std::string text = Narrow(value);
        if (HoldsControlCharacter(text))
            Bad("значення містить керівний символ: «" + EscapeControlCharacters(text) + "»", where,
                "Вилучіть із значення символи, показані як \\xNN.");
        *slot = TSetting{text, where};
    }
    return settings;
}
}  // namespace

// The machine layer first, the user layer second, each read on its own from its root.
TSettingsLayers ReadSettings()
{
    return {ReadKey(HKEY_LOCAL_MACHINE), ReadKey(HKEY_CURRENT_USER)};
}

std::string UserSettingsPlace()
{
    // The user's settings place is the registry key, named as in messages.
    return KeyName(HKEY_CURRENT_USER);
}

// RegCreateKeyExW opens the key where it already exists. Only the Module value is written, so the
// other values stay.
void RememberModule(const std::string& module)
{
    TRegKey key;
    const std::wstring value = Widen(module);
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key.key, nullptr);
    // The size counts the terminating NUL: "p11.dll" is 8 wide characters, which makes 16 bytes.
    if (status == ERROR_SUCCESS)
        status = RegSetValueExW(key.key, L"Module", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    // Whichever of the two calls failed, its status is passed on as the system error code.
    if (status != ERROR_SUCCESS)
        throw THostFileError(TFileAction::RememberModuleInRegistry, UserSettingsPlace(), TFileFault::System,
                             static_cast<int>(status));
}
