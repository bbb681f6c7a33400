// SPDX-License-Identifier: Apache-2.0
// The PIN's bytes for C_Login: the text in the system's ANSI code page, and a PIN that the code
// page cannot hold refused before any login.
#include "WinTestSupport.h"
#include "WindowDriver.h"

#include "common/PinBytes.h"

namespace {
struct TPinCase {
    const char* name;
    const char* pin;  // UTF-8
    unsigned codePage;
    const char* bytes;  // null: refused
};

void ConvertsToTheCodePage()
{
    const TPinCase cases[] = {
        {"ASCII, Cyrillic code page", "1234abc", 1251, "1234abc"},
        {"ASCII, Western code page", "1234abc", 1252, "1234abc"},
        {"Cyrillic in Windows-1251", "пароль", 1251, "\xEF\xE0\xF0\xEE\xEB\xFC"},
        {"Ukrainian letters in Windows-1251", "Їжак-є1", 1251, "\xAF\xE6\xE0\xEA-\xBA\x31"},
        {"Cyrillic in the OEM code page 866", "пароль", 866, "\xAF\xA0\xE0\xAE\xAB\xEC"},
        {"Latin accent in Windows-1252", "café", 1252, "caf\xE9"},
        {"UTF-8 system code page: unchanged", "пароль", CP_UTF8, "пароль"},
        {"empty", "", 1251, ""},
        {"Cyrillic in Windows-1252", "пароль", 1252, nullptr},
        // Windows' best fit would send "e" and "a" here.
        {"Latin accent in Windows-1251", "café", 1251, nullptr},
        {"Greek in Windows-1251", "ε1234", 1251, nullptr},
        {"character beyond 16 bits", "12\xF0\x9F\x94\x91", 1251, nullptr},
    };
    for (const TPinCase& c : cases) {
        try {
            std::string bytes;
            PinBytesInCodePage(c.pin, c.codePage, bytes);
            Expect(c.bytes != nullptr && bytes == c.bytes, std::string(c.name) + ": converted");
        } catch (const EPinNotEncodable&) {
            Expect(c.bytes == nullptr, std::string(c.name) + ": refused");
        }
    }
}
WIN_TEST("PIN bytes in the ANSI code page", ConvertsToTheCodePage);

// The runner's Wine prefix has a Western code page: a Cyrillic PIN from /p ends the run with the
// message, and the token never sees a login (a wrong PIN would bring the PIN dialog back).
void UnencodablePinNeverLogsIn()
{
    Expect(GetACP() == 1252, "the test prefix uses code page 1252");
    memtoken::Load(fixtures.WriteToken(TokenWithKeyA()));
    TScript script;
    const std::wstring refused = L"Помилка: ПІН-код містить символ, якого немає в кодовій сторінці системи.\r\n"
                                 L"Спробу входу не витрачено.";
    script.Then("the refusal", [refused] {
        const HWND box = FindTopWindow(GetCurrentProcessId(), L"#32770", MainCaption);
        if (box == nullptr)
            return false;
        ExpectText(MessageText(box), refused, "message");
        PressButton(box, IDOK);
        return true;
    });
    const int status = RunInProcess({L"/m", fixtures.module, L"/a", L"/p", L"пароль", L"/f", fixtures.Path(L"new")});
    ExpectProblemsNone(script.Problems());
    Expect(status == 1, "exit status " + std::to_string(status));
    Expect(memtoken::Describe(0) == KeyAUnchanged(), "the token is unchanged");
}
WIN_TEST("a PIN the code page cannot hold is refused before the login", UnencodablePinNeverLogsIn);
}  // namespace
