// SPDX-License-Identifier: Apache-2.0
// Unattended update runs on the in-memory token, and the PIN dialog's loop.
#include <memory>

#include "WinTestSupport.h"
#include "WindowDriver.h"

#include "common/WideText.h"
#include "ui/win32/PasswordDialog.h"

namespace {
const std::wstring Written = L"Сертифікат успішно записаний";
const std::wstring WrongPin = L"Помилка: Неправильний ПІН-код";
const std::wstring OwnLockOnly =
    L"Спільний замок токена недоступний, тому токен захищено лише від інших запусків цього користувача";
// With /a no further PIN is tried once the token is at its last try.
const std::wstring WrongPinFinalTryUnattended =
    L"Помилка: Неправильний ПІН-код.\r\nЗалишилась остання спроба введення ПІН-коду. Щоб не заблокувати пристрій, "
    L"програма без участі користувача її не використовує: запустіть програму інтерактивно і введіть ПІН-код "
    L"самостійно.";

std::vector<std::wstring> Unattended(const wchar_t* folder, std::vector<std::wstring> extra)
{
    std::vector<std::wstring> params{L"/m", fixtures.module, L"/a", L"/f", fixtures.Path(folder)};
    params.insert(params.end(), extra.begin(), extra.end());
    return params;
}

void ThenBox(TScript& script, const std::wstring& text, bool icon)
{
    script.Then("box \"" + Utf8(text) + "\"", [text, icon] {
        const HWND box = FindTopWindow(GetCurrentProcessId(), L"#32770", MainCaption);
        if (box == nullptr)
            return false;
        // A writing run lists the certificates written below the summary.
        const std::wstring shown = MessageText(box);
        ExpectText(shown.substr(0, shown.find(L"\r\n\r\n")), text, "message");
        if (text == Written) {
            Expect(shown.find(L"\r\n\r\n«KeyA»: «") != std::wstring::npos, "the certificate written is listed");
            // Its line ends in the 20-byte CKA_ID, which must not be cut in two.
            const std::vector<std::wstring> tooWide = LinesTooWide(MessageLabel(box));
            Expect(tooWide.empty(), "each line shows whole: " + (tooWide.empty() ? "" : Utf8(tooWide[0])));
        }
        Expect(ShowsIcon(box) == icon, icon ? "error icon" : "no icon");
        PressButton(box, IDOK);
        return true;
    });
}

// Waits for the PIN dialog, checks that its field starts empty and holds at most maxLen
// characters of what is typed, then finishes with key (Enter or Esc) or the close box.
void ThenPin(TScript& script, const std::wstring& typed, int maxLen, WPARAM key)
{
    auto stage = std::make_shared<int>(0);
    script.Then("PIN dialog, typing " + Utf8(typed), [=] {
        const HWND dialog = FindTopWindow(GetCurrentProcessId(), L"#32770", PinCaption);
        if (dialog == nullptr)
            return false;
        const HWND field = GetDlgItem(dialog, IdPassword);
        if ((*stage)++ == 0) {
            ExpectText(TextOf(field), L"", "the PIN field starts empty");
            Expect(GetFocus() == field, "the PIN field has the focus");
            TypeText(field, typed);
            return false;  // the typed keys arrive before the next tick
        }
        ExpectText(TextOf(field), maxLen > 0 ? typed.substr(0, static_cast<std::size_t>(maxLen)) : typed,
                   "the PIN field holds what was typed, up to its limit");
        if (key == 0)
            PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            PressKey(field, key);
        return true;
    });
}

// Runs tokencert unattended on folder while script drives it; checks the exit status and
// what the token holds afterwards.
void ExpectRun(TScript& script, const char* name, const wchar_t* folder, std::vector<std::wstring> extra, int status,
               bool written)
{
    const int got = RunInProcess(Unattended(folder, std::move(extra)));
    ExpectProblemsNone(script.Problems());
    Expect(got == status, std::string(name) + ": exit status " + std::to_string(got));
    const std::string token = memtoken::Describe(0);
    Expect(token == (written ? KeyAWritten() : KeyAUnchanged()), std::string(name) + ": token holds " + token);
}

struct TRun {
    const char* name;
    const wchar_t* folder;
    std::vector<std::wstring> extra;
    const wchar_t* box;  // null: no message at all
    bool icon;
    int status;
    bool written;
};

void UnattendedRuns()
{
    const TRun runs[] = {
        {"PIN from /p", L"new", {L"/p", L"1234"}, Written.c_str(), false, 0, true},
        {"/q", L"new", {L"/p", L"1234", L"/q"}, nullptr, false, 0, true},
        // Nothing new is no failure: no error icon, and with /q no box.
        {"same certificate as on the token",
         L"same",
         {L"/p", L"1234"},
         L"Не знайдено оновлених сертифікатів",
         false,
         2,
         false},
        {"same certificate, /q", L"same", {L"/q"}, nullptr, false, 2, false},
        {"no certificate fits", L"empty", {L"/p", L"1234"}, L"Відповідних сертифікатів не знайдено", true, 3, false},
    };
    for (const TRun& run : runs) {
        memtoken::Load(fixtures.WriteToken(TokenWithKeyA()));
        TScript script;
        if (run.box != nullptr)
            ThenBox(script, run.box, run.icon);
        ExpectRun(script, run.name, run.folder, run.extra, run.status, run.written);
        if (run.written)
            Expect(memtoken::CursorAtCreate() == LoadCursorW(nullptr, IDC_WAIT),
                   std::string(run.name) + ": hourglass while writing");
    }
}
WIN_TEST("unattended runs: message, exit status and token contents", UnattendedRuns);

void WrongPinThenRight()
{
    memtoken::Load(fixtures.WriteToken(TokenWithKeyA(3)));
    TScript script;
    ThenPin(script, L"1111", 8, VK_RETURN);
    ThenBox(script, WrongPin, true);
    ThenPin(script, L"1234", 8, VK_RETURN);
    ThenBox(script, Written, false);
    ExpectRun(script, "right PIN at the second try", L"new", {}, 0, true);
}
WIN_TEST("wrong PIN: message, the dialog again, then written", WrongPinThenRight);

void FinalTryEndsTheUnattendedRun()
{
    // Two tries and a limit of 4: the fifth typed character is refused, the wrong PIN leaves
    // the final try, which an unattended run never spends.
    memtoken::Load(fixtures.WriteToken(TokenWithKeyA(2, 4)));
    TScript script;
    ThenPin(script, L"98765", 4, VK_RETURN);
    ThenBox(script, WrongPinFinalTryUnattended, true);
    ExpectRun(script, "stopped at the final try", L"new", {}, 1, false);
}
WIN_TEST("final try message, PIN length limit, no further PIN under /a", FinalTryEndsTheUnattendedRun);

void WrongCommandLinePinThenEmptyThenEsc()
{
    memtoken::Load(fixtures.WriteToken(TokenWithKeyA(5)));
    TScript script;
    ThenBox(script, WrongPin, true);     // /p 0000
    ThenPin(script, L"", 8, VK_RETURN);  // an empty PIN is not sent: the dialog comes again
    ThenPin(script, L"12", 8, VK_ESCAPE);
    ExpectRun(script, "Esc", L"new", {L"/p", L"0000"}, 1, false);
}
WIN_TEST("wrong /p PIN, empty PIN not sent, then Esc: nothing written", WrongCommandLinePinThenEmptyThenEsc);

// Another kind of object holding the name of the machine's lock, as a program of another user
// could make it: the run goes on under the session's lock, and says so.
void MachineLockNameTaken()
{
    memtoken::Load(fixtures.WriteToken(TokenWithKeyA()));
    const HANDLE squatter = CreateEventW(nullptr, FALSE, FALSE, (L"Global\\" + Widen(memtoken::LockKey(0))).c_str());
    Expect(squatter != nullptr, "the name is taken");
    TScript script;
    ThenBox(script, OwnLockOnly, false);
    ThenBox(script, Written, false);
    ExpectRun(script, "machine's lock name taken", L"new", {L"/p", L"1234"}, 0, true);
    CloseHandle(squatter);
}
WIN_TEST("machine's lock name taken by another object: the session's lock, said in one line", MachineLockNameTaken);

// An EC key pair without a certificate gets its certificate through the window, as an RSA one.
void EcPairWritten()
{
    memtoken::Load(fixtures.WriteToken("slot 1 Test token\npin 1234 3\nmaxpin 8\necpub KeyB 01 " + fixtures.ecPoint +
                                       "\necpriv 01\n"));
    TScript script;
    script.Then("the written box", [] {
        const HWND box = FindTopWindow(GetCurrentProcessId(), L"#32770", MainCaption);
        if (box == nullptr)
            return false;
        const std::wstring shown = MessageText(box);
        ExpectText(shown.substr(0, shown.find(L"\r\n\r\n")), Written, "message");
        Expect(shown.find(L"\r\n\r\n«KeyB»: «") != std::wstring::npos,
               "the EC key's certificate is listed: " + Utf8(shown));
        PressButton(box, IDOK);
        return true;
    });
    const int status = RunInProcess(Unattended(L"ec", {L"/p", L"1234"}));
    ExpectProblemsNone(script.Problems());
    Expect(status == 0, "exit status " + std::to_string(status));
    const std::string written =
        "2 " + fixtures.ecSki + " -\n3 " + fixtures.ecSki + " -\n1 " + fixtures.ecSki + " " + fixtures.ecCertHex + "\n";
    const std::string token = memtoken::Describe(0);
    Expect(token == written, "token holds " + token);
}
WIN_TEST("EC key pair: its certificate written through the window", EcPairWritten);
}  // namespace
