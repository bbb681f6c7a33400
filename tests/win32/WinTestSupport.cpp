// SPDX-License-Identifier: Apache-2.0
#include "WinTestSupport.h"

#include <cstdio>
#include <fstream>

#include "common/WideText.h"
#include "token/TokenLockKey.h"
#include "ui/win32/Win32FrontEnd.h"

// Filled by wmain from its arguments and the fixture folder before any case runs; the cases and
// the helpers below read it.
TFixtures fixtures;

namespace {
struct TCase {
    const char* name;
    TCaseBody body;
};

// A function-local static, so each WIN_TEST registration, which runs during static initialisation
// of its own file, finds the vector already constructed whatever order the files are initialised
// in.
std::vector<TCase>& Cases()
{
    static std::vector<TCase> cases;
    return cases;
}

// Failures of the case now running, cleared by RunAllCases before each case.
std::vector<std::string> failures;

// Loaded on first use, after wmain has set fixtures.module; later calls return the same handle.
HMODULE Module()
{
    static const HMODULE module = LoadLibraryW(fixtures.module.c_str());
    return module;
}

template <class F>
F Entry(const char* name)
{
    // The cast goes through void* to turn the FARPROC into the wanted function type.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Module(), name)));
}
}  // namespace

std::string Utf8(const std::wstring& text)
{
    return Narrow(text);
}

void Expect(bool ok, const std::string& what)
{
    if (!ok)
        failures.push_back(what);
}

void ExpectText(const std::wstring& actual, const std::wstring& expected, const std::string& what)
{
    Expect(actual == expected, what + ": got \"" + Utf8(actual) + "\", expected \"" + Utf8(expected) + "\"");
}

void ExpectProblemsNone(const std::vector<std::string>& problems)
{
    for (const std::string& problem : problems)
        failures.push_back(problem);
}

TCaseRegistration::TCaseRegistration(const char* name, TCaseBody body)
{
    Cases().push_back({name, body});
}

int RunAllCases()
{
    int passed = 0, failed = 0;
    for (const TCase& c : Cases()) {
        failures.clear();
        c.body();
        std::printf("%s %s\n", failures.empty() ? "PASS" : "FAIL", c.name);
        for (const std::string& f : failures)
            std::printf("    %s\n", f.c_str());
        // Flushed per case, so each result line is out before the next case starts.
        std::fflush(stdout);
        (failures.empty() ? passed : failed)++;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    // wmain turns any nonzero count into exit status 1.
    return failed;
}

// Always the same token.txt in the fixture folder, so each call replaces the fixture the last one
// wrote.
std::wstring TFixtures::WriteToken(const std::string& body) const
{
    const std::wstring path = Path(L"token.txt");
    std::ofstream(path.c_str()) << body;
    return path;
}

std::string TokenWithKeyA(int tries, int maxPin)
{
    // With the defaults the PIN line reads "pin 1234 3" and the limit line "maxpin 8".
    return "slot 1 Test token\npin 1234 " + std::to_string(tries) + "\nmaxpin " + std::to_string(maxPin) +
        "\npub KeyA 01 " + fixtures.modulus + " 2048\npriv 01\ncert 01 a-old.der\n";
}

std::string KeyAUnchanged()
{
    return "2 01 -\n3 01 -\n1 01 " + fixtures.oldCertHex + "\n";
}

std::string KeyAWritten()
{
    // The same three lines as KeyAUnchanged, with the subject key identifier in place of 01 and
    // the newer certificate in place of the older one.
    return "2 " + fixtures.ski + " -\n3 " + fixtures.ski + " -\n1 " + fixtures.ski + " " + fixtures.newCertHex + "\n";
}

namespace memtoken {
void Load(const std::wstring& fixture)
{
    Expect(Entry<int (*)(const wchar_t*)>("MemTokenLoad")(fixture.c_str()) == 0, "fixture loads");
}

std::string Describe(CK_SLOT_ID slot)
{
    const auto describe = Entry<int (*)(CK_SLOT_ID, char*, int)>("MemTokenDescribe");
    // Asked twice: first with no buffer for the length, then to fill; the last character, a
    // terminator, is dropped at 335.
    std::string text(static_cast<std::size_t>(describe(slot, nullptr, 0)), '\0');
    describe(slot, text.data(), static_cast<int>(text.size()));
    text.pop_back();
    return text;
}

HCURSOR CursorAtCreate()
{
    return Entry<HCURSOR (*)()>("MemTokenCursorAtCreate")();
}

std::string LockKey(CK_SLOT_ID slot)
{
    CK_TOKEN_INFO info{};
    Expect(Entry<CK_RV (*)(CK_SLOT_ID, CK_TOKEN_INFO*)>("C_GetTokenInfo")(slot, &info) == CKR_OK, "token information");
    return TokenLockKey(info, slot);
}
}  // namespace memtoken

int RunInProcess(const std::vector<std::wstring>& params)
{
    // The program name comes first, so the front-end sees the parameters from index 1 on, as in a
    // real command line.
    std::vector<std::string> args{"tokencert.exe"};
    for (const std::wstring& p : params)
        args.push_back(Narrow(p));
    return RunWin32FrontEnd(std::move(args));
}
