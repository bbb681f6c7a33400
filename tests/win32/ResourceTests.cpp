// SPDX-License-Identifier: Apache-2.0
// What Windows shows of tokencert.exe and tokencert.com in Explorer, the icon and the version,
// and the message table the event log reads.
#include "WinTestSupport.h"

#include <shellapi.h>

#include "common/Version.h"
#include "common/WideText.h"

namespace {
std::wstring VersionString(const std::vector<char>& info, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    // Only the string block named 042204B0 is searched, so a resource whose strings sit in another
    // block reads as empty.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\042204B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    // The pointer is into info, so the text is copied out before info goes away.
    return static_cast<const wchar_t*>(value);
}

void IconAndVersion()
{
    const std::wstring exe = fixtures.tokencert;
    // The ".com" twin is named by replacing the four-character ".exe" ending.
    const std::wstring twin = exe.substr(0, exe.size() - 4) + L".com";
    for (const std::wstring& program : {exe, twin}) {
        // The last 13 characters are "tokencert.exe" or "tokencert.com".
        const std::string name = Utf8(program.substr(program.size() - 13));
        // An index of -1 with no output arrays makes ExtractIconExW return the number of icons.
        Expect(ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0) == 1, name + ": one icon");
        // A size of 0, when the file has no version resource, leaves the vector empty. The checks
        // after it are then skipped.
        std::vector<char> info(GetFileVersionInfoSizeW(program.c_str(), nullptr));
        Expect(!info.empty() && GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(info.size()), info.data()),
               name + ": version resource");
        if (info.empty())
            continue;
        ExpectText(VersionString(info, L"ProductName"), L"tokencert", name + ": product name");
        ExpectText(VersionString(info, L"ProductVersion"), Widen(TOKENCERT_VERSION), name + ": product version");
        ExpectText(VersionString(info, L"FileDescription"), L"Запис сертифікатів на токен", name + ": description");
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        Expect(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr,
               name + ": fixed version");
        if (fixed != nullptr) {
            // Only the first three parts of the fixed file version are compared, as
            // major.minor.build against TOKENCERT_VERSION.
            const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." + std::to_string(HIWORD(fixed->dwFileVersionLS));
            Expect(numbers == TOKENCERT_VERSION, name + ": file version " + numbers);
        }
    }
}
WIN_TEST("icon and version resource of tokencert.exe and tokencert.com", IconAndVersion);

// The event log shows tokencert's entries through message 1 of tokencert.exe, where the
// installer points the event source: the outcome's text as reported.
void EventMessageTable()
{
    // Loading as a data file maps the resources without running any of the file's code.
    const HMODULE exe = LoadLibraryExW(fixtures.tokencert.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Expect(exe != nullptr, "tokencert.exe loads as data");
    if (exe == nullptr)
        return;
    // FORMAT_MESSAGE_IGNORE_INSERTS keeps "%1" literal in the text instead of expanding it.
    wchar_t text[64] = {};
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, exe, 1, 0, text, 64, nullptr);
    // The text is already in the buffer, so the module is freed first. A failed FormatMessageW
    // returns 0 and compares as an empty string.
    FreeLibrary(exe);
    ExpectText(std::wstring(text, length), L"%1\r\n", "message 1 of tokencert.exe");
}
WIN_TEST("tokencert.exe holds the event log's message table", EventMessageTable);
}  // namespace
