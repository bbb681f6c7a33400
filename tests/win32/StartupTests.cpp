// SPDX-License-Identifier: Apache-2.0
// What the program says at start, and how it ends, in this process and as tokencert.exe.
#include "WinTestSupport.h"
#include "WindowDriver.h"

#include <fstream>

#include "app/CommandLine.h"
#include "common/WideText.h"

namespace {
const std::wstring NoModule = L"Не вдається завантажити бібліотеку PKCS#11 Qelt5CryptokiD.dll\r\n"
                              L"Звідки: типова назва модуля.\r\n";
const std::wstring NoToken = L"Немає підключених токенів або карт\r\nПідключіть пристрій і повторіть операцію";

struct TStartup {
    const char* name;
    std::vector<std::wstring> params;
    std::wstring text;  // the box shows it whole, or (prefixOnly) begins with it
    bool prefixOnly;
    bool icon;
    int status;
};

// Waits for the one message box, checks it and presses OK.
void ExpectBox(TScript& script, const std::string& name, const std::wstring& text, bool prefixOnly, bool icon)
{
    script.Then(name + ": message box", [&script, text, prefixOnly, icon] {
        const HWND box = FindTopWindow(script.Process(), L"#32770", MainCaption);
        if (box == nullptr)
            return false;
        const std::wstring shown = MessageText(box);
        ExpectText(prefixOnly ? shown.substr(0, text.size()) : shown, text, "message text");
        Expect(ShowsIcon(box) == icon, icon ? "the box shows the error icon" : "the box shows no icon");
        // A module that cannot be loaded can be picked from its box; OK there is the second button.
        const bool modulePicker = shown.starts_with(L"Не вдається завантажити бібліотеку PKCS#11");
        Expect(ButtonCount(box) == (modulePicker ? 2 : 1), "the box's buttons");
        if (modulePicker) {
            ExpectText(TextOf(GetDlgItem(box, IDOK)), L"Вказати модуль…", "the further button");
            ExpectText(TextOf(GetDlgItem(box, IDCANCEL)), L"OK", "the box's OK");
        }
        const HWND owner = GetWindow(box, GW_OWNER);
        Expect(owner != nullptr && ClassOf(owner) == L"TForm1", "the box is owned by the main window");
        PressButton(box, modulePicker ? IDCANCEL : IDOK);
        return true;
    });
}

void StartupMessages()
{
    const TStartup cases[] = {
        {"/? (with other switches)", {L"/?", L"/a", L"/m", fixtures.module}, Widen(HelpText), false, false, 0},
        // The current folder holds a file of the module's name, which must not be loaded.
        {"module not found", {L"/a"}, NoModule, true, true, 1},
        // A window without /a waits for a token instead.
        {"no token", {L"/a", L"/m", fixtures.module}, NoToken, true, true, 1},
        {"/m without a value",
         {L"/m"},
         L"Не вдається завантажити бібліотеку PKCS#11 \r\nЗвідки: параметр /m.\r\nНатисніть «Вказати модуль…» і виберіть "
         L"файл модуля токена, програма його запам'ятає.\r\nUnable to locate/load PKCS#11 library: ",
         false,
         true,
         1},
    };
    for (const TStartup& c : cases) {
        memtoken::Load(fixtures.WriteToken("slot 0 Empty reader\n"));
        TScript script;
        ExpectBox(script, c.name, c.text, c.prefixOnly, c.icon);
        const int status = RunInProcess(c.params);
        ExpectProblemsNone(script.Problems());
        Expect(status == c.status, std::string(c.name) + ": exit status " + std::to_string(status));
    }
}
WIN_TEST("help, module not found and no token: message, then the end", StartupMessages);

// A module built for the other bitness is named before it is loaded, with the build to install.
void OtherBitnessModule()
{
    const bool program64 = sizeof(void*) == 8;
    const std::wstring module = fixtures.Path(L"other-bitness.dll");
    // A PE header alone: the program looks no further before it refuses the module.
    std::string image(0x40, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3C] = 0x40;
    image += std::string("PE\0\0", 4) + (program64 ? std::string("\x4c\x01", 2) : std::string("\x64\x86", 2));
    std::ofstream(module.c_str(), std::ios::binary) << image;
    const std::wstring other = program64 ? L"32" : L"64";
    const std::wstring own = program64 ? L"64" : L"32";
    const std::wstring text = L"Не вдається завантажити бібліотеку PKCS#11 " + module +
        L"\r\nЗвідки: параметр /m.\r\nНатисніть «Вказати модуль…» і виберіть файл модуля токена, "
        L"програма його запам'ятає.\r\nМодуль " +
        module + L" " + other + L"-розрядний, а ця програма " + own + L"-розрядна: встановіть " + other +
        L"-розрядну версію tokencert";
    TScript script;
    ExpectBox(script, "module of the other bitness", text, false, true);
    const int status = RunInProcess({L"/m", module});
    ExpectProblemsNone(script.Problems());
    Expect(status == 1, "exit status " + std::to_string(status));
}
WIN_TEST("a module of the other bitness is named in the box", OtherBitnessModule);

// The module and its origin from the registry, the user's value over the machine's; a value
// that is not a string or holds a control character is named.
void RegistrySettings()
{
    struct TValue {
        HKEY root;
        DWORD type;
        std::wstring data;
    };
    struct TCase {
        const char* name;
        std::vector<TValue> values;
        std::wstring text;
    };
    const TCase cases[] = {
        {"user's module",
         {{HKEY_CURRENT_USER, REG_SZ, fixtures.module}, {HKEY_LOCAL_MACHINE, REG_SZ, L"C:\\no\\such.dll"}},
         NoToken},
        {"machine's module",
         {{HKEY_LOCAL_MACHINE, REG_EXPAND_SZ, L"%SystemRoot%\\no-such.dll"}},
         L"Не вдається завантажити бібліотеку PKCS#11 C:\\windows\\no-such.dll\r\n"
         L"Звідки: налаштування HKLM\\Software\\tokencert, значення Module.\r\n"},
        {"a number",
         {{HKEY_CURRENT_USER, REG_DWORD, L""}},
         L"Налаштування tokencert у реєстрі: значення не є рядком (HKCU\\Software\\tokencert, значення Module)\r\n"
         L"Потрібен тип REG_SZ або REG_EXPAND_SZ."},
        // The module before the NUL would be loaded.
        {"a NUL inside",
         {{HKEY_CURRENT_USER, REG_SZ, fixtures.module + std::wstring(1, L'\0') + L"x.dll"}},
         L"Налаштування tokencert у реєстрі: значення містить керівний символ: «" + fixtures.module +
             L"\\x00x.dll» (HKCU\\Software\\tokencert, значення Module)\r\nВилучіть із значення символи, показані як "
             L"\\xNN."},
    };
    for (const TCase& c : cases) {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            RegDeleteTreeW(root, L"Software\\tokencert");
        for (const TValue& value : c.values) {
            const DWORD number = 1;
            const BYTE* data = value.type == REG_DWORD ? reinterpret_cast<const BYTE*>(&number)
                                                       : reinterpret_cast<const BYTE*>(value.data.c_str());
            const DWORD size = value.type == REG_DWORD ? sizeof(number)
                                                       : static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t));
            Expect(RegSetKeyValueW(value.root, L"Software\\tokencert", L"Module", value.type, data, size) ==
                       ERROR_SUCCESS,
                   std::string(c.name) + ": registry value set");
        }
        memtoken::Load(fixtures.WriteToken("slot 0 Empty reader\n"));
        TScript script;
        ExpectBox(script, c.name, c.text, true, true);
        // /a: the window without a token would wait for one rather than say so.
        const int status = RunInProcess({L"/a"});
        ExpectProblemsNone(script.Problems());
        Expect(status == 1, std::string(c.name) + ": exit status " + std::to_string(status));
    }
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        RegDeleteTreeW(root, L"Software\\tokencert");
}
WIN_TEST("module settings in the registry", RegistrySettings);

void HelpBeforeWindow()
{
    TScript script;
    script.Then("help box over a hidden main window", [] {
        const HWND box = FindTopWindow(GetCurrentProcessId(), L"#32770", MainCaption);
        if (box == nullptr)
            return false;
        Expect(!IsWindowVisible(GetWindow(box, GW_OWNER)), "the main window is not shown");
        PressButton(box, IDOK);
        return true;
    });
    RunInProcess({L"-?"});
    ExpectProblemsNone(script.Problems());
}
WIN_TEST("-? answers before the window is shown", HelpBeforeWindow);

struct TChildRun {
    const char* name;
    std::wstring arguments;
    const wchar_t* box;  // how the run's one message begins, or null when it shows none
    bool icon;           // the box shows the error icon
    int status;
};

void ExitStatuses()
{
    const std::wstring module = L"\"" + fixtures.module + L"\"";
    const TChildRun runs[] = {
        {"help", L"/?", L"Параметри командного рядка:", false, 0},
        {"module not found", L"/a", NoModule.c_str(), true, 1},
        {"written, quietly", L"/m " + module + L" /a /q /p 1234 /f \"" + fixtures.Path(L"new") + L"\"", nullptr, false,
         0},
        // Nothing new is no failure: no error icon, and with /q no box.
        {"nothing new", L"/m " + module + L" /a /p 1234 /f \"" + fixtures.Path(L"same") + L"\"",
         L"Не знайдено оновлених сертифікатів", false, 2},
        {"nothing new, quietly", L"/m " + module + L" /a /q /f \"" + fixtures.Path(L"same") + L"\"", nullptr, false, 2},
        {"no certificate fits", L"/m " + module + L" /a /p 1234 /f \"" + fixtures.Path(L"empty") + L"\"",
         L"Відповідних сертифікатів не знайдено", true, 3},
        // The console front-end: no window at all.
        {"/c", L"/c /m " + module + L" /f \"" + fixtures.Path(L"empty") + L"\"", nullptr, false, 3},
    };
    // A fresh copy of the token for each child, which loads it at C_Initialize.
    SetEnvironmentVariableW(L"MEMTOKEN_FIXTURE", fixtures.WriteToken(TokenWithKeyA()).c_str());
    for (const TChildRun& run : runs) {
        TScript script;
        if (run.box != nullptr)
            ExpectBox(script, run.name, run.box, true, run.icon);
        const int status = RunChild(fixtures.tokencert, run.arguments, script);
        ExpectProblemsNone(script.Problems());
        Expect(status == run.status, std::string(run.name) + ": exit status " + std::to_string(status));
    }
    SetEnvironmentVariableW(L"MEMTOKEN_FIXTURE", nullptr);
}
WIN_TEST("tokencert.exe exit statuses", ExitStatuses);
}  // namespace
