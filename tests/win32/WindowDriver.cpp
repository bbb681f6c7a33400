// SPDX-License-Identifier: Apache-2.0
#include "WindowDriver.h"

#include <algorithm>

namespace {
// How often the script's timer polls its current step.
constexpr UINT TickMs = 50;
// A step that has not acted within 15 s makes the script close the process's windows.
constexpr DWORD StepTimeoutMs = 15000;

// The one script now running; Tick is a static timer callback with no context, so it reaches the
// script through this.
TScript* running = nullptr;

struct TSearch {
    DWORD pid;
    std::function<bool(HWND)> wanted;
    HWND found = nullptr;
};

// Named callbacks, not lambdas: the 32-bit build calls them with the stdcall convention.
BOOL CALLBACK TakeIfWanted(HWND window, LPARAM param)
{
    auto& s = *reinterpret_cast<TSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Only visible windows of the wanted process count; returning FALSE stops the enumeration at
    // the first match.
    if (owner == s.pid && IsWindowVisible(window) && s.wanted(window)) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK AddChild(HWND child, LPARAM param)
{
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
    return TRUE;
}

HWND FindTop(DWORD pid, std::function<bool(HWND)> wanted)
{
    TSearch search{pid, std::move(wanted)};
    EnumWindows(TakeIfWanted, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    EnumChildWindows(parent, AddChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

bool IsStatic(HWND window)
{
    return _wcsicmp(ClassOf(window).c_str(), L"Static") == 0;
}
}  // namespace

HWND FindTopWindow(DWORD pid, const wchar_t* className, const wchar_t* caption)
{
    // The lambda captures by reference; this is sound because EnumWindows calls it only before
    // FindTop returns.
    return FindTop(pid, [&](HWND w) { return ClassOf(w) == className && TextOf(w) == caption; });
}

HWND FindDialogWithText(DWORD pid, const wchar_t* text)
{
    return FindTop(pid, [&](HWND w) {
        if (ClassOf(w) != L"#32770")
            return false;
        for (HWND child : Children(w))
            if (IsStatic(child) && TextOf(child) == text)
                return true;
        return false;
    });
}

std::wstring TextOf(HWND window)
{
    // WM_GETTEXT, so that the text of another process's control is fetched too.
    const auto n = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // One more than the length, for the terminator WM_GETTEXT writes; the resize then keeps only
    // the characters it reported.
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    const auto got = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256];
    // GetClassNameW returns 0 on failure, which yields an empty string.
    const int n = GetClassNameW(window, name, 256);
    return std::wstring(name, static_cast<std::size_t>(n));
}

HWND MessageLabel(HWND box)
{
    for (HWND child : Children(box))
        if (IsStatic(child) && !(GetWindowLongW(child, GWL_STYLE) & SS_ICON) && !TextOf(child).empty())
            return child;
    return nullptr;
}

std::wstring MessageText(HWND box)
{
    const HWND label = MessageLabel(box);
    return label ? TextOf(label) : std::wstring();
}

std::vector<std::wstring> LinesTooWide(HWND label)
{
    const std::wstring text = TextOf(label);
    RECT room;
    GetClientRect(label, &room);
    const HDC dc = GetDC(label);
    // The label's own font is selected so the measured widths match what the label draws; the old
    // object goes back before the DC is released.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    std::vector<std::wstring> tooWide;
    for (std::size_t start = 0; start < text.size();) {
        // With no further line end find gives npos, which min clamps to the end. Example:
        // "ab\r\ncd" gives "ab" (end 2, next start 4), then "cd" (end 6, next start 8, loop ends).
        const std::size_t end = std::min(text.find(L"\r\n", start), text.size());
        const std::wstring line = text.substr(start, end - start);
        SIZE extent{};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
        // The client rectangle starts at 0, so right is the label's width.
        if (extent.cx > room.right)
            tooWide.push_back(line);
        start = end + 2;
    }
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return tooWide;
}

bool ShowsIcon(HWND box)
{
    for (HWND child : Children(box))
        if (IsStatic(child) && (GetWindowLongW(child, GWL_STYLE) & SS_ICON) && IsWindowVisible(child) &&
            SendMessageW(child, STM_GETICON, 0, 0) != 0)
            return true;
    return false;
}

int ButtonCount(HWND dialog)
{
    int count = 0;
    for (HWND child : Children(dialog))
        count += _wcsicmp(ClassOf(child).c_str(), L"Button") == 0 && IsWindowVisible(child);
    return count;
}

RECT ChildRect(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    // The rectangle is treated as two points, top-left and bottom-right, and both are mapped from
    // screen to the parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE ClientSize(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

LOGFONTW FontOf(HWND window)
{
    LOGFONTW lf{};
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (font != nullptr)
        GetObjectW(font, sizeof lf, &lf);
    return lf;
}

void TypeText(HWND edit, const std::wstring& text)
{
    for (wchar_t c : text)
        PostMessageW(edit, WM_CHAR, c, 1);
}

void PressKey(HWND target, WPARAM virtualKey)
{
    // Posted, so that the dialog manager of the modal loop sees it, as it sees typed keys.
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1);
    // Repeat count 1 with the previous-state and transition bits set, as a key release carries
    // them.
    PostMessageW(target, WM_KEYUP, virtualKey, 0xC0000001);
}

void PressButton(HWND dialog, int id)
{
    // Posted, not sent, so the caller does not block while the click runs the dialog's own code.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// A timer with no window belongs to this thread; Tick runs only while this thread dispatches
// messages, such as inside the code under test's modal loops or RunChild's loop.
TScript::TScript()
    : FPid(GetCurrentProcessId()), FTimer(SetTimer(nullptr, 0, TickMs, Tick)), FWaitingSince(GetTickCount())
{
    running = this;
}

TScript::~TScript()
{
    KillTimer(nullptr, FTimer);
    running = nullptr;
}

TScript& TScript::Then(std::string what, std::function<bool()> act)
{
    FSteps.push_back({std::move(what), std::move(act)});
    return *this;
}

// The waiting time restarts, so starting a new process does not count against the current step.
void TScript::Follow(DWORD process, HANDLE processHandle)
{
    FPid = process;
    FHandle = processHandle;
    FWaitingSince = GetTickCount();
}

std::vector<std::string> TScript::Problems() const
{
    std::vector<std::string> problems;
    for (std::size_t i = FNext; i < FSteps.size(); ++i)
        problems.push_back("not reached: " + FSteps[i].what);
    // All steps done yet rescued means the program was still open and had to be closed.
    if (FRescued && FNext == FSteps.size())
        problems.push_back("the program did not end by itself after the last step");
    return problems;
}

void CALLBACK TScript::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (running != nullptr)
        running->OnTick();
}

void TScript::OnTick()
{
    // An action may run a modal loop of its own; its ticks wait for this one.
    if (FTicking)
        return;
    FTicking = true;
    // Once rescued, every later tick closes windows that have appeared since.
    if (FRescued) {
        CloseEverything();
    } else if (FNext < FSteps.size() && FSteps[FNext].act()) {
        ++FNext;
        FWaitingSince = GetTickCount();
    } else if (GetTickCount() - FWaitingSince > StepTimeoutMs) {
        FRescued = true;
        CloseEverything();
    }
    FTicking = false;
}

void TScript::CloseEverything() const
{
    // The property marks each window once, so the loop ends and later ticks do not ask the same
    // window again.
    while (HWND window = FindTop(FPid, [](HWND w) { return GetPropW(w, L"tokencert.closing") == nullptr; })) {
        SetPropW(window, L"tokencert.closing", reinterpret_cast<HANDLE>(1));
        if (ClassOf(window) == L"#32770")
            PressButton(window, IDCANCEL);
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

int RunChild(const std::wstring& exe, const std::wstring& arguments, TScript& script)
{
    // The quoted program path comes first, as the child's own argv[0].
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -2;
    script.Follow(process.dwProcessId, process.hProcess);
    // The whole child run gets 60 s before it is killed.
    const DWORD deadline = GetTickCount() + 60000;
    // The wait wakes on the child's exit or on any message, at least every 200 ms; dispatching the
    // messages keeps the script's timer ticking.
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 200, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (GetTickCount() > deadline) {
            // The script goes back to this process before the child is killed, so it no longer
            // looks for the child's windows.
            script.Follow(GetCurrentProcessId(), nullptr);
            TerminateProcess(process.hProcess, 255);
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            return -1;
        }
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    script.Follow(GetCurrentProcessId(), nullptr);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
