// The program entry of tokencert.exe.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "common/WideText.h"
#include "ui/console/ConsoleFrontEnd.h"
#include "ui/win32/Win32FrontEnd.h"

namespace {
// The parameters as the platform splits the command line, in UTF-8.
std::vector<std::string> CommandLineArgs()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Narrow(argv[i]));
    if (argv != nullptr) {
        for (int i = 0; i < argc; ++i)
            SecureZeroMemory(argv[i], std::wcslen(argv[i]) * sizeof(wchar_t));
        LocalFree(argv);
    }
    return args;
}

// Where the value of the next "/p" or "-p" after from begins in the raw command line.
std::size_t AfterPinSwitch(std::wstring_view line, std::size_t from)
{
    for (std::size_t at = line.find_first_of(L"/-", from); at != std::wstring_view::npos;
         at = line.find_first_of(L"/-", at + 1)) {
        const bool startsParameter = at == 0 || line[at - 1] == L' ' || line[at - 1] == L'\t' || line[at - 1] == L'"';
        if (startsParameter && at + 2 < line.size() && line[at + 1] == L'p' &&
            (line[at + 2] == L' ' || line[at + 2] == L'\t' || line[at + 2] == L'"'))
            return at + 2;
    }
    return std::wstring_view::npos;
}

// Overwrites each PIN with "*" in the process's own copy of its command line, which other
// programs can read.
void HidePinFromCommandLine(const std::vector<std::string>& args)
{
    wchar_t* line = GetCommandLineW();
    const std::wstring_view view(line);
    std::size_t from = 0;
    for (std::size_t i : SwitchValuePositions(args, "-p")) {
        from = AfterPinSwitch(view, from);
        if (from == std::wstring_view::npos)
            return;
        std::wstring pin = Widen(args[i]);
        const std::size_t at = pin.empty() ? std::wstring_view::npos : view.find(pin, from);
        if (at != std::wstring_view::npos) {
            std::wmemset(line + at, L'*', pin.size());
            from = at + pin.size();
        }
        SecureZeroMemory(pin.data(), pin.size() * sizeof(wchar_t));
    }
}

// /c: the console the program was started from, or a new one. Streams the parent redirected
// to a file or a pipe stay where they are.
void UseConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        AllocConsole();
    const auto reopen = [](DWORD which, const char* device, const char* mode, FILE* stream) {
        const HANDLE handle = GetStdHandle(which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN)
            std::freopen(device, mode, stream);
    };
    reopen(STD_INPUT_HANDLE, "CONIN$", "r", stdin);
    reopen(STD_OUTPUT_HANDLE, "CONOUT$", "w", stdout);
    reopen(STD_ERROR_HANDLE, "CONOUT$", "w", stderr);
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    std::vector<std::string> args = CommandLineArgs();
    HidePinFromCommandLine(args);
    if (ConsoleModeAsked(args)) {
        UseConsole();
        return RunConsoleFrontEnd(std::move(args));
    }
    return RunWin32FrontEnd(std::move(args));
}
