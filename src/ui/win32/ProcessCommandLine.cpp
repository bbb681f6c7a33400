// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/ProcessCommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string_view>

#include "app/CommandLine.h"
#include "common/WideText.h"

namespace {
// Where the value of the next "/p" or "-p" after from begins in the raw command line.
std::size_t AfterPinSwitch(std::wstring_view line, std::size_t from)
{
    for (std::size_t at = line.find_first_of(L"/-", from); at != std::wstring_view::npos;
         at = line.find_first_of(L"/-", at + 1)) {
        // A switch counts only at the line's start or after a blank, a tab or a quote, so the "-p"
        // inside a word such as "x-p" is passed over.
        const bool startsParameter = at == 0 || line[at - 1] == L' ' || line[at - 1] == L'\t' || line[at - 1] == L'"';
        // The "p" must be followed by a blank, a tab or a quote, and "at + 2 < size" makes sure
        // that character exists, so "/pin" is no PIN switch; in "prog /p 1234" the "/" at 5 gives
        // 7, the blank before the value.
        if (startsParameter && at + 2 < line.size() && line[at + 1] == L'p' &&
            (line[at + 2] == L' ' || line[at + 2] == L'\t' || line[at + 2] == L'"'))
            return at + 2;
    }
    return std::wstring_view::npos;
}
}  // namespace

std::vector<std::string> ProcessCommandLineArgs()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Narrow(argv[i]));
    // The wide copies hold the PIN too, so they are wiped before the block goes back to the
    // system.
    if (argv != nullptr) {
        for (int i = 0; i < argc; ++i)
            SecureZeroMemory(argv[i], std::wcslen(argv[i]) * sizeof(wchar_t));
        LocalFree(argv);
    }
    return args;
}

void HidePinFromCommandLine(const std::vector<std::string>& args)
{
    wchar_t* line = GetCommandLineW();
    const std::wstring_view view(line);
    std::size_t from = 0;
    // Each search starts where the last one ended, so the PIN switches of the raw line are taken
    // in order, and the same text earlier in the line, in the program's path say, is not starred.
    for (std::size_t i : SwitchValuePositions(args, "-p")) {
        from = AfterPinSwitch(view, from);
        if (from == std::wstring_view::npos)
            return;
        std::wstring pin = Widen(args[i]);
        // An empty PIN is not looked for, since find would match it at from.
        const std::size_t at = pin.empty() ? std::wstring_view::npos : view.find(pin, from);
        if (at != std::wstring_view::npos) {
            std::wmemset(line + at, L'*', pin.size());
            from = at + pin.size();
        }
        SecureZeroMemory(pin.data(), pin.size() * sizeof(wchar_t));
    }
}
