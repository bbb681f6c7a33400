// SPDX-License-Identifier: Apache-2.0
#pragma once
// Drives real windows from a timer while the code under test runs its own message loops:
// finds windows by class and caption, reads their texts, sends them keys.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A visible top-level window of process pid with this class and caption, or null.
HWND FindTopWindow(DWORD pid, const wchar_t* className, const wchar_t* caption);
// A visible top-level dialog of process pid holding a static text equal to text, or null.
HWND FindDialogWithText(DWORD pid, const wchar_t* text);

std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);
// The text of a message box: its one static control with text.
HWND MessageLabel(HWND box);
std::wstring MessageText(HWND box);
// The lines of a label's text that it cannot show whole on one line of its own.
std::vector<std::wstring> LinesTooWide(HWND label);
// Whether a message box shows an icon.
bool ShowsIcon(HWND box);
// How many buttons a dialog shows.
int ButtonCount(HWND dialog);

// Position and size of a child control in its parent's client area.
RECT ChildRect(HWND child);
SIZE ClientSize(HWND window);
LOGFONTW FontOf(HWND window);

void TypeText(HWND edit, const std::wstring& text);
void PressKey(HWND target, WPARAM virtualKey);
void PressButton(HWND dialog, int id);

// Steps that run one after the other from a timer; each acts once its window is there (it
// returns false while it is not). A step that waits too long, or a program that does not end
// after the last step, is a failure, after which every window of the process is closed.
class TScript {
public:
    // Drives the windows of this process until Follow names another.
    TScript();
    ~TScript();
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    TScript& Then(std::string what, std::function<bool()> act);
    void Follow(DWORD process, HANDLE handle);
    DWORD Process() const { return FPid; }
    // The followed program's process handle, or null for this process.
    HANDLE ProcessHandle() const { return FHandle; }
    // Steps not reached, and a failure when the program had to be closed.
    std::vector<std::string> Problems() const;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void OnTick();
    void CloseEverything() const;

    struct TStep {
        std::string what;
        std::function<bool()> act;
    };
    DWORD FPid;
    HANDLE FHandle = nullptr;
    UINT_PTR FTimer;
    std::vector<TStep> FSteps;
    std::size_t FNext = 0;
    DWORD FWaitingSince;
    bool FRescued = false;
    bool FTicking = false;
};

// Runs exe with the arguments, drives its windows with script and returns its exit status
// (-1 when it had to be killed).
int RunChild(const std::wstring& exe, const std::wstring& arguments, TScript& script);
