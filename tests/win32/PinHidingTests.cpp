// SPDX-License-Identifier: Apache-2.0
// A PIN given with /p disappears from the command line that other programs can read.
#include <winternl.h>

#include "WinTestSupport.h"
#include "WindowDriver.h"

namespace {
// The command line of process as its process parameters hold it.
std::wstring CommandLineOf(HANDLE process)
{
    using TQuery = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
    // NtQueryInformationProcess is looked up in ntdll at run time rather than linked.
    const auto query = reinterpret_cast<TQuery>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic{};
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS params{};
    // Three steps lead to the text: the basic information gives the PEB's address in the other
    // process, the PEB gives the process parameters, and those give the command line. A failure at
    // any step gives the "(unreadable)" marker.
    if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0 ||
        !ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) ||
        !ReadProcessMemory(process, peb.ProcessParameters, &params, sizeof params, nullptr))
        return L"(unreadable)";
    // The length is in bytes and the buffer need not end in a null, so exactly Length / 2
    // characters are read.
    std::wstring line(params.CommandLine.Length / sizeof(wchar_t), L'\0');
    ReadProcessMemory(process, params.CommandLine.Buffer, line.data(), params.CommandLine.Length, nullptr);
    return line;
}

void PinHiddenFromOthers()
{
    // The child inherits this environment, so the variable has to be set before RunChild.
    SetEnvironmentVariableW(L"MEMTOKEN_FIXTURE", fixtures.WriteToken(TokenWithKeyA()).c_str());
    TScript script;
    // The check runs while the child shows the wrong-PIN box, by which time it has already read
    // /p.
    script.Then("wrong-PIN box of the /p PIN", [&script] {
        const HWND box = FindTopWindow(script.Process(), L"#32770", MainCaption);
        if (box == nullptr)
            return false;
        const std::wstring line = CommandLineOf(script.ProcessHandle());
        Expect(line.find(L"/p ****") != std::wstring::npos && line.find(L"9876") == std::wstring::npos,
               "the PIN is masked in " + Utf8(line));
        PressButton(box, IDOK);
        return true;
    });
    // Cancelling the dialog ends the run without writing, hence exit status 1.
    script.Then("PIN dialog, cancelled", [&script] {
        const HWND dialog = FindTopWindow(script.Process(), L"#32770", PinCaption);
        if (dialog == nullptr)
            return false;
        PressButton(dialog, IDCANCEL);
        return true;
    });
    const int status =
        RunChild(fixtures.tokencert,
                 L"/m \"" + fixtures.module + L"\" /a /p 9876 /f \"" + fixtures.Path(L"new") + L"\"", script);
    // Cleared so that later tests do not start children with this fixture.
    SetEnvironmentVariableW(L"MEMTOKEN_FIXTURE", nullptr);
    ExpectProblemsNone(script.Problems());
    Expect(status == 1, "exit status " + std::to_string(status));
}
WIN_TEST("/p PIN masked in the process's command line", PinHiddenFromOthers);
}  // namespace
