// SPDX-License-Identifier: Apache-2.0
#include "p11/ModuleLoader.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/WideText.h"
#include "p11/ModuleArchitecture.h"

namespace {
bool IsAbsolute(const std::wstring& path)
{
    const bool drive = path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    const bool unc = path.size() > 1 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
    return drive || unc;
}

bool IsBareName(const std::wstring& name)
{
    return name.find_first_of(L"\\/") == std::wstring::npos;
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

// The path a named module is loaded from: see LoadModule.
std::wstring LoadedPath(const std::wstring& name)
{
    return IsAbsolute(name) ? name : FullPath(name);
}

std::filesystem::path ProgramFolder()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0)
            return {};
        if (got < path.size())
            return std::filesystem::path(std::wstring(path.data(), got)).parent_path();
        path.resize(path.size() * 2);
    }
}

std::filesystem::path SystemFolder()
{
    wchar_t path[MAX_PATH];
    const UINT got = GetSystemDirectoryW(path, MAX_PATH);
    return got == 0 || got >= MAX_PATH ? std::filesystem::path() : std::filesystem::path(std::wstring(path, got));
}

// The file a bare module name is loaded from, of the places LoadModule looks in; empty when
// none holds it.
std::filesystem::path FoundBareName(const std::wstring& name)
{
    for (const std::filesystem::path& folder : {ProgramFolder(), SystemFolder()}) {
        std::error_code ec;
        if (!folder.empty() && std::filesystem::is_regular_file(folder / name, ec))
            return folder / name;
    }
    return {};
}
}  // namespace

std::optional<std::string> ModuleArchitectureMismatch(const std::string& fileName)
{
    const std::wstring name = Widen(fileName);
    const std::filesystem::path file = IsBareName(name) ? FoundBareName(name) : std::filesystem::path(LoadedPath(name));
    if (file.empty())
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    const std::optional<std::uint16_t> machine = PeMachine(in);
    return machine ? ArchitectureMismatchText(fileName, *machine, ProgramMachine()) : std::nullopt;
}

TModuleLoad LoadModule(const std::string& fileName)
{
    const std::wstring name = Widen(fileName);
    TModuleLoad load;
    // A bare name is looked for in the program's folder and the system folders only, never in
    // the current folder, where anyone could have put a file of that name. A path is loaded as
    // given; the libraries it needs may sit beside it.
    load.module = IsBareName(name)
        ? LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)
        : LoadLibraryExW(LoadedPath(name).c_str(), nullptr,
                         LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
    if (load.module != nullptr)
        return load;
    load.systemCode = static_cast<int>(GetLastError());
    // Windows answers alike when a library the module needs is missing: the file decides.
    std::error_code ec;
    load.fileMissing = IsBareName(name) ? FoundBareName(name).empty()
                                        : std::filesystem::status(std::filesystem::path(LoadedPath(name)), ec).type() ==
            std::filesystem::file_type::not_found;
    return load;
}

void* ModuleSymbol(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}
