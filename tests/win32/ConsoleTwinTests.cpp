// SPDX-License-Identifier: Apache-2.0
// tokencert.com: the help, the version and the plan are console text; otherwise, without /c,
// the same windows as tokencert.exe, with the shell waiting for it.
#include "WinTestSupport.h"
#include "WindowDriver.h"

namespace {
std::wstring Twin()
{
    return fixtures.tokencert.substr(0, fixtures.tokencert.size() - 4) + L".com";
}

void TwinWithoutConsoleSwitch()
{
    TScript script;
    script.Then("the module's error box", [&script] {
        const HWND box = FindTopWindow(script.Process(), L"#32770", MainCaption);
        if (box == nullptr)
            return false;
        const std::wstring text = MessageText(box);
        ExpectText(text.substr(0, text.find(L"\r\n")), L"Не вдається завантажити бібліотеку PKCS#11 Qelt5CryptokiD.dll",
                   "the box");
        PressButton(box, IDCANCEL);  // OK; the first button picks a module
        return true;
    });
    const int status = RunChild(Twin(), L"/a", script);
    ExpectProblemsNone(script.Problems());
    Expect(status == 1, "exit status " + std::to_string(status));
}
WIN_TEST("tokencert.com without /c shows the windows", TwinWithoutConsoleSwitch);

// What they print, console-twin-checks reads; here: no window waits for anyone.
void TwinAnswersInTheConsole()
{
    SetEnvironmentVariableW(L"MEMTOKEN_FIXTURE", fixtures.WriteToken(TokenWithKeyA()).c_str());
    const std::wstring plan = L"/n /m \"" + fixtures.module + L"\" /f \"" + fixtures.Path(L"new") + L"\"";
    for (const std::wstring& arguments : {std::wstring(L"/?"), std::wstring(L"--version"), plan}) {
        TScript script;
        const int status = RunChild(Twin(), arguments, script);
        for (const std::string& problem : script.Problems())
            Expect(false, Utf8(arguments) + ": " + problem);
        Expect(status == 0, Utf8(arguments) + ": exit status " + std::to_string(status));
    }
    SetEnvironmentVariableW(L"MEMTOKEN_FIXTURE", nullptr);
}
WIN_TEST("tokencert.com /?, --version and /n open no window", TwinAnswersInTheConsole);
}  // namespace
