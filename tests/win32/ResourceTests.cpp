// SPDX-License-Identifier: Apache-2.0
// What Windows shows of tokencert.exe and tokencert.com in Explorer: the icon and the version.
#include "WinTestSupport.h"

#include <shellapi.h>

#include "common/Version.h"
#include "common/WideText.h"

namespace {
std::wstring VersionString(const std::vector<char>& info, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\042204B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    return static_cast<const wchar_t*>(value);
}

void IconAndVersion()
{
    const std::wstring exe = fixtures.tokencert;
    const std::wstring twin = exe.substr(0, exe.size() - 4) + L".com";
    for (const std::wstring& program : {exe, twin}) {
        const std::string name = Utf8(program.substr(program.size() - 13));
        Expect(ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0) == 1, name + ": one icon");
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
            const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                        std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                        std::to_string(HIWORD(fixed->dwFileVersionLS));
            Expect(numbers == TOKENCERT_VERSION, name + ": file version " + numbers);
        }
    }
}
WIN_TEST("icon and version resource of tokencert.exe and tokencert.com", IconAndVersion);
}
