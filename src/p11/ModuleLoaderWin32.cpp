// SPDX-License-Identifier: Apache-2.0
#include "p11/ModuleLoader.h"

#include <windows.h>

#include <vector>

#include "common/WideText.h"

namespace {
bool IsAbsolute(const std::wstring& path)
{
    const bool drive = path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool unc = path.size() > 1 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
    return drive || unc;
}

std::wstring FullPath(const std::wstring& path)
{
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::vector<wchar_t> full(n);
    const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    return got == 0 || got >= n ? path : std::wstring(full.data(), got);
}
}

void* LoadModule(const std::string& fileName)
{
    const std::wstring name = Widen(fileName);
    // A bare name is looked for in the program's folder and the system folders only, never in
    // the current folder, where anyone could have put a file of that name.
    if (name.find_first_of(L"\\/") == std::wstring::npos)
        return LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // A path is loaded as given; the libraries it needs may sit beside it.
    const std::wstring path = IsAbsolute(name) ? name : FullPath(name);
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
}

void* ModuleSymbol(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}
