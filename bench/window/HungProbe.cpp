// SPDX-License-Identifier: Apache-2.0
// Starts tokencert.exe with the parameters given and asks IsHungAppWindow of its main window
// every half second until it ends; prints how many checks found it not answering.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
// main fills in the process to look for, and FindMainWindow sets found.
struct TSearch {
    DWORD pid;
    HWND found;
};

// Callback for EnumWindows: returning TRUE moves on, and returning FALSE stops at the first
// visible top-level window of class TForm1 owned by the process. A longer class name is cut to 31
// characters and so never matches.
BOOL CALLBACK FindMainWindow(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<TSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t className[32] = L"";
    GetClassNameW(window, className, 32);
    if (pid != search->pid || std::wstring(className) != L"TForm1" || !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}
}  // namespace

// Usage: hungprobe.exe TOKENCERT.EXE [parameters...]
int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: hungprobe TOKENCERT.EXE [parameters...]\n");
        return 2;
    }
    // The quoted program path leads the command line, because CreateProcessW passes the whole line
    // to the child as its arguments.
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    for (int i = 2; i < argc; ++i)
        commandLine += L" \"" + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start %ls\n", argv[1]);
        return 2;
    }
    const ULONGLONG start = GetTickCount64();
    int checks = 0, hung = 0;
    // Each turn waits up to 500 ms for the process to end, and turns before its main window
    // appears do not count as checks.
    while (WaitForSingleObject(process.hProcess, 500) == WAIT_TIMEOUT) {
        TSearch search{process.dwProcessId, nullptr};
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr)
            continue;
        ++checks;
        hung += IsHungAppWindow(search.found) ? 1 : 0;
    }
    DWORD status = 0;
    // Exit code of the finished process, printed with the counts.
    GetExitCodeProcess(process.hProcess, &status);
    std::printf("status %lu, run of %llu ms: IsHungAppWindow true at %d of %d checks, one every 500 ms\n", status,
                GetTickCount64() - start, hung, checks);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
