// tokencert.com without /c: the same windows as tokencert.exe, with the shell waiting for it.
#include "WinTestSupport.h"
#include "WindowDriver.h"

#include "app/CommandLine.h"
#include "common/WideText.h"

namespace {
void TwinWithoutConsoleSwitch()
{
    const std::wstring twin = fixtures.tokencert.substr(0, fixtures.tokencert.size() - 4) + L".com";
    const std::wstring help = Widen(HelpText);
    TScript script;
    script.Then("the help box", [&script, help] {
        const HWND box = FindTopWindow(script.Process(), L"#32770", MainCaption);
        if (box == nullptr)
            return false;
        ExpectText(MessageText(box), help, "the help text");
        PressButton(box, IDOK);
        return true;
    });
    const int status = RunChild(twin, L"/?", script);
    ExpectProblemsNone(script.Problems());
    Expect(status == 0, "exit status " + std::to_string(status));
}
WIN_TEST("tokencert.com without /c shows the windows", TwinWithoutConsoleSwitch);
}
