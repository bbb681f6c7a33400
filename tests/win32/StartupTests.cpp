// What the program says at start, and how it ends, in this process and as tokencert.exe.
#include "WinTestSupport.h"
#include "WindowDriver.h"

#include "app/CommandLine.h"
#include "common/WideText.h"

namespace {
const std::wstring NoModule = L"Не вдається завантажити бібліотеку PKCS#11\r\n"
                              L"Unable to locate/load PKCS#11 library: Qelt5CryptokiD.dll";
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
        Expect(ButtonCount(box) == 1, "the box has one button");
        const HWND owner = GetWindow(box, GW_OWNER);
        Expect(owner != nullptr && ClassOf(owner) == L"TForm1", "the box is owned by the main window");
        PressButton(box, IDOK);
        return true;
    });
}

void StartupMessages()
{
    const TStartup cases[] = {
        {"/? (with other switches)", {L"/?", L"/a", L"/m", fixtures.module}, Widen(HelpText), false, false, 0},
        // The current folder holds a file of the module's name, which must not be loaded.
        {"module not found", {L"/a"}, NoModule, true, true, 1},
        {"no token", {L"/m", fixtures.module}, NoToken, false, true, 1},
        {"/m without a value", {L"/m"},
         L"Не вдається завантажити бібліотеку PKCS#11\r\nUnable to locate/load PKCS#11 library: ", false, true, 1},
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
        {"written, quietly", L"/m " + module + L" /a /q /p 1234 /f \"" + fixtures.Path(L"new") + L"\"", nullptr, false, 0},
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
}
