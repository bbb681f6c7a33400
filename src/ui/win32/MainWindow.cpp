// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/MainWindow.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

#include "app/FmMain.h"
#include "app/RunText.h"
#include "common/WideText.h"
#include "ui/win32/Controls.h"
#include "ui/win32/DetailsBox.h"
#include "ui/win32/Fonts.h"
#include "ui/win32/ModulePrompt.h"
#include "ui/win32/ProgramIcon.h"

namespace {
// Client size without the run-line list; AddRunLine grows the height to HeightWithRunLines when
// the first line comes.
constexpr int ClientWidth = 283, ClientHeight = 143;
// A fixed single border: a caption, the system menu and minimising, no resizing.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// File-system folders only, the new-style dialog, no button to make a folder.
constexpr UINT FolderPickerFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
// The drop-down part of the token list shows this many entries.
constexpr int TokenListRows = 8;
// The list of the wait's lines below the update button, shown from its first line on.
constexpr int RunLinesHeight = 100, HeightWithRunLines = ClientHeight + RunLinesHeight + 2;

// Every child in creation order, which is also the tab order. The update button and the progress
// bar share one place and are shown in turn. A drop-down list's height includes its drop-down,
// here 21 + 8 × 13 = 125 pixels.
const TControlLayout Controls[] = {
    {L"STATIC", L"Пристрій:", SS_LEFTNOWORDWRAP, 0, 8, 8, 48, 13, IdLabel1},
    {L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 8, 22, 265, 21 + TokenListRows * 13, IdCbToken},
    {L"STATIC", L"Папка з сертифікатами:", SS_LEFTNOWORDWRAP, 0, 8, 48, 123, 13, IdLabel2},
    {L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 8, 62, 225, 21, IdEdDirName},
    {L"BUTTON", L"...", WS_TABSTOP | BS_PUSHBUTTON, 0, 240, 62, 32, 20, IdBtFolder},
    {L"BUTTON", L"Записати сертифікати", WS_TABSTOP | BS_PUSHBUTTON, 0, 8, 96, 265, 33, IdBtUpdate},
    {PROGRESS_CLASSW, L"", 0, 0, 8, 96, 265, 14, IdPbWrite},
    {L"STATIC", L"", SS_LEFTNOWORDWRAP, 0, 8, 114, 100, 13, IdLbWritten},
    {L"STATIC", L"", SS_LEFT | SS_ENDELLIPSIS | SS_NOPREFIX, 0, 110, 114, 163, 13, IdLbKey},
    // Over the token list, two lines tall, while there is no token.
    {L"STATIC", L"", SS_LEFT, 0, 8, 20, 265, 28, IdLbNoTokens},
    {L"LISTBOX", L"", WS_VSCROLL | LBS_NOSEL | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, 8, 137, 265, RunLinesHeight,
     IdLbRuns},
    // Shown beside the no-token text only.
    {L"BUTTON", L"Вказати модуль…", WS_TABSTOP | BS_PUSHBUTTON, 0, 150, 2, 123, 19, IdBtModule},
};
// The controls the user works with, off while a handler works on the token.
constexpr int UserControls[] = {IdCbToken, IdEdDirName, IdBtFolder, IdBtUpdate, IdBtModule};
// Shown in place of the update button by WriteProgress, and hidden again once
// SetControlsEnabled(true) ends a run.
constexpr int ProgressControls[] = {IdPbWrite, IdLbWritten, IdLbKey};

void RegisterMainWindowClass(WNDPROC proc)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one is how a class takes a system colour as its background brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = MainWindowClass;
    RegisterClassExW(&wc);  // fails harmlessly when a former window registered it
}

// Shell callback: once the picker is up, it selects the start path passed as lParam. TRUE marks
// that value as a path string, not an item list.
int CALLBACK SelectStartFolder(HWND picker, UINT message, LPARAM, LPARAM start)
{
    if (message == BFFM_INITIALIZED && start != 0)
        SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

// The view travels in lpCreateParams to WindowProc's WM_NCCREATE. The sizes given here are outer
// sizes, which the constructor replaces with the real client size.
HWND CreateMainWindow(void* view)
{
    RegisterMainWindowClass(TWin32View::WindowProc);
    return CreateWindowExW(0, MainWindowClass, Widen(TForm1::Caption).c_str(), WindowStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, ClientWidth, ClientHeight, nullptr, nullptr, GetModuleHandleW(nullptr), view);
}

// An empty handler is skipped; being noexcept, any exception that escapes ends the program through
// std::terminate.
template <class F>
void Run(const F& handler) noexcept
{
    // TForm1's handlers report their own errors; nothing may unwind through the system's
    // message dispatch, so anything else ends the program here.
    if (handler)
        handler();
}
}  // namespace

TWin32View::TWin32View()
{
    // Made here, not among the member initialisers: the window procedure runs during creation
    // and reaches members that must already exist.
    FWindow = CreateMainWindow(this);
    SetProgramIcon(FWindow);
    FPasswordDlg.SetOwner(FWindow);
    CreateControls();
    // Sets the real client size and centres the window on the work area, since no window to centre
    // over is given.
    SetClientSizeCentred(FWindow, ClientWidth, ClientHeight);
}

TWin32View::~TWin32View()
{
    // Still there only when the message loop never ran (/?); no quit message may outlive it.
    if (IsWindow(FWindow)) {
        // Detaches the view first, so the messages DestroyWindow sends, WM_DESTROY among them, go
        // to DefWindowProcW and post no quit message.
        SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
        DestroyWindow(FWindow);
    }
}

void TWin32View::CreateControls()
{
    const INITCOMMONCONTROLSEX progressClass{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    // The progress bar's class must be registered before CreateControl can make one.
    InitCommonControlsEx(&progressClass);
    for (const TControlLayout& layout : Controls)
        CreateControl(FWindow, layout);
    // Keeps handles for the controls used most; the others are looked up by id on each use.
    CbToken = GetDlgItem(FWindow, IdCbToken);
    EdDirName = GetDlgItem(FWindow, IdEdDirName);
    LbNoTokens = GetDlgItem(FWindow, IdLbNoTokens);
    LbRuns = GetDlgItem(FWindow, IdLbRuns);
    // These start hidden: the no-token text, the run lines and the module button appear only when
    // asked for.
    ShowWindow(LbNoTokens, SW_HIDE);
    ShowWindow(LbRuns, SW_HIDE);
    ShowWindow(GetDlgItem(FWindow, IdBtModule), SW_HIDE);
    // Static, so one font serves the whole run, including any later main window, and it is deleted
    // at program exit.
    static const TUiFont font(L"MS Sans Serif", 8);
    SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), FALSE);
    font.ApplyToChildren(FWindow);
    // The labels are widened after the font is set, because their text width depends on it.
    FitLabelWidth(GetDlgItem(FWindow, IdLabel1));
    FitLabelWidth(GetDlgItem(FWindow, IdLabel2));
    // Starts with the update button shown and the progress controls hidden.
    ShowProgressControls(false);
}

void TWin32View::ShowProgressControls(bool shown)
{
    for (int id : ProgressControls)
        ShowWindow(GetDlgItem(FWindow, id), shown ? SW_SHOWNA : SW_HIDE);
    // SW_SHOWNA shows a control without activating it, so the focus stays where it is.
    ShowWindow(GetDlgItem(FWindow, IdBtUpdate), shown ? SW_HIDE : SW_SHOWNA);
}

void TWin32View::SetHandlers(TMainWindowHandlers h)
{
    FHandlers = std::move(h);
}

void TWin32View::Show()
{
    ShowWindow(FWindow, SW_SHOWNORMAL);
    SetFocus(CbToken);
}

void TWin32View::AddToken(const std::string& text, int slotIndex)
{
    // The list is unsorted, so CB_ADDSTRING appends and returns the new row; the slot index is
    // stored on that row. The Widen temporary lives until the call returns.
    const LRESULT position = SendMessageW(CbToken, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
    SendMessageW(CbToken, CB_SETITEMDATA, static_cast<WPARAM>(position), slotIndex);
}

int TWin32View::TokenCount() const
{
    return static_cast<int>(SendMessageW(CbToken, CB_GETCOUNT, 0, 0)) - EveryTokenRows();
}

int TWin32View::SelectedToken() const
{
    const int selected = static_cast<int>(SendMessageW(CbToken, CB_GETCURSEL, 0, 0));  // CB_ERR is -1
    // The entry row gives -1, and so does no selection (CB_ERR); a token gives its position
    // counted from 0.
    return std::max(selected - EveryTokenRows(), -1);
}

void TWin32View::SelectToken(int position)
{
    SendMessageW(CbToken, CB_SETCURSEL, static_cast<WPARAM>(position + EveryTokenRows()), 0);
}

int TWin32View::TokenSlot(int position) const
{
    return static_cast<int>(SendMessageW(CbToken, CB_GETITEMDATA, static_cast<WPARAM>(position + EveryTokenRows()), 0));
}

void TWin32View::AddEveryTokenEntry(const std::string& text)
{
    // Deletes and reinserts rather than relabelling, so row 0 is always the only such entry.
    if (FEveryTokenEntry)
        SendMessageW(CbToken, CB_DELETESTRING, 0, 0);
    SendMessageW(CbToken, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
    // -1 marks the entry row, which stands for no single slot.
    SendMessageW(CbToken, CB_SETITEMDATA, 0, static_cast<LPARAM>(-1));
    FEveryTokenEntry = true;
    SendMessageW(CbToken, CB_SETCURSEL, 0, 0);
}

bool TWin32View::EveryTokenChosen() const
{
    return FEveryTokenEntry && SendMessageW(CbToken, CB_GETCURSEL, 0, 0) == 0;
}

int TWin32View::EveryTokenRows() const
{
    return FEveryTokenEntry ? 1 : 0;
}

void TWin32View::ClearTokens()
{
    SendMessageW(CbToken, CB_RESETCONTENT, 0, 0);
    FEveryTokenEntry = false;
    // A new listing starts with the list shown, not the no-token text, and with the update button
    // enabled.
    FNoTokens = false;
    ShowWindow(LbNoTokens, SW_HIDE);
    ShowWindow(CbToken, SW_SHOW);
    EnableWindow(GetDlgItem(FWindow, IdBtUpdate), TRUE);
}

void TWin32View::ShowNoTokens(const std::string& text)
{
    // Remembered so that SetControlsEnabled keeps the update button off while nothing is listed.
    FNoTokens = true;
    SetWindowTextW(LbNoTokens, Widen(text).c_str());
    ShowWindow(CbToken, SW_HIDE);
    ShowWindow(LbNoTokens, SW_SHOW);
    EnableWindow(GetDlgItem(FWindow, IdBtUpdate), FALSE);
}

void TWin32View::AddRunLine(const std::string& line)
{
    // Only the first line grows the window to HeightWithRunLines and shows the list, keeping the
    // window's position; later lines are just added.
    if (!IsWindowVisible(LbRuns)) {
        // Taller where it stands.
        RECT frame{0, 0, ClientWidth, HeightWithRunLines};
        // Turns the client height into an outer one for WindowStyle; the window has no extended
        // style.
        AdjustWindowRectEx(&frame, WindowStyle, FALSE, 0);
        SetWindowPos(FWindow, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(LbRuns, SW_SHOW);
    }
    const LRESULT position = SendMessageW(LbRuns, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(line).c_str()));
    // Scrolls so that the newest line is at the top where possible, which keeps it in view.
    SendMessageW(LbRuns, LB_SETTOPINDEX, static_cast<WPARAM>(position), 0);
}

std::string TWin32View::FolderText() const
{
    return Narrow(WindowText(EdDirName));
}

void TWin32View::SetFolderText(const std::string& text)
{
    SetWindowTextW(EdDirName, Widen(text).c_str());
}

int TWin32View::ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags,
                               const std::string& details)
{
    // Without details this is the system's box and returns the button pressed; the details box has
    // only OK, so IdOk is returned for it.
    if (details.empty())
        return MessageBoxW(FWindow, Widen(text).c_str(), Widen(caption).c_str(), flags);
    // The lines follow the summary in a box wide enough for them.
    ShowDetailsBox(FWindow, Widen(text + "\r\n\r\n" + details), Widen(caption), flags);
    return IdOk;
}

int TWin32View::ShowMessageBoxWithButton(const std::string& text, const std::string& caption, unsigned flags,
                                         const std::string& extraButton)
{
    return MessageBoxWithExtraButton(FWindow, text, caption, flags, extraButton);
}

void TWin32View::OfferModulePicker(bool offered)
{
    ShowWindow(GetDlgItem(FWindow, IdBtModule), offered ? SW_SHOW : SW_HIDE);
}

std::optional<std::string> TWin32View::PickModuleFile(const std::string& title)
{
    return PickModuleFileDialog(FWindow, title);
}

std::optional<std::string> TWin32View::PickFolder(const std::string& title, const std::string& start)
{
    // Both wide strings outlive the dialog, because the callback receives the start path by
    // pointer through lParam.
    const std::wstring wideTitle = Widen(title), wideStart = Widen(start);
    BROWSEINFOW info{};
    info.hwndOwner = FWindow;
    info.lpszTitle = wideTitle.c_str();
    info.ulFlags = FolderPickerFlags;
    info.lpfn = SelectStartFolder;
    // 0 when start is empty, so SelectStartFolder leaves the picker on its default.
    info.lParam = wideStart.empty() ? 0 : reinterpret_cast<LPARAM>(wideStart.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (chosen == nullptr)
        return std::nullopt;
    wchar_t path[MAX_PATH];
    // MAX_PATH is the buffer size this call expects; it returns false for an item with no
    // file-system path.
    const bool isPath = SHGetPathFromIDListW(chosen, path);
    // The item list is the caller's to free, whether or not a path came out of it.
    CoTaskMemFree(chosen);
    if (!isPath)
        return std::nullopt;
    return Narrow(path);
}

void TWin32View::SetScreenCursor(int cursor)
{
    // Remembered for WM_SETCURSOR, which would otherwise put back the class arrow at the next
    // mouse move.
    FBusy = cursor == crHourGlass;
    SetCursor(LoadCursorW(nullptr, FBusy ? IDC_WAIT : IDC_ARROW));
}

void TWin32View::SetControlsEnabled(bool enabled)
{
    // A disabled control loses the focus: it goes back where it was.
    if (!enabled && GetParent(GetFocus()) == FWindow)
        FFocused = GetFocus();
    for (int id : UserControls)
        EnableWindow(GetDlgItem(FWindow, id), enabled);
    // Nothing to run while no token is listed.
    EnableWindow(GetDlgItem(FWindow, IdBtUpdate), enabled && !FNoTokens);
    // The progress controls stay shown while the controls are off; enabling ends a run and brings
    // the update button back.
    if (!enabled)
        return;
    ShowProgressControls(false);
    // Refocuses only while this window is active, so enabling never takes the focus from another
    // window.
    if (FFocused != nullptr && GetActiveWindow() == FWindow)
        SetFocus(FFocused);
}

void TWin32View::WriteProgress(int written, int total, const std::string& keyName)
{
    const HWND bar = GetDlgItem(FWindow, IdPbWrite);
    // Sets the range before the position, so the position is measured against the new total: 3
    // written of 10 fills 30%.
    SendMessageW(bar, PBM_SETRANGE32, 0, total);
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(written), 0);
    SetWindowTextW(GetDlgItem(FWindow, IdLbWritten), Widen(WrittenOfText(written, total)).c_str());
    SetWindowTextW(GetDlgItem(FWindow, IdLbKey), Widen(keyName).c_str());
    ShowProgressControls(true);
}

void TWin32View::Repaint()
{
    // Invalidates, erases and paints the window and all its children now, without waiting for the
    // message loop.
    RedrawWindow(FWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TWin32View::PostAutoStart()
{
    // Posted, so the auto-start handler runs from the message loop after the current call returns.
    PostMessageW(FWindow, WM_AUTOSTART, 0, 0);
}

void TWin32View::Close()
{
    // Posted: the handler that asks for it finishes before the window goes.
    PostMessageW(FWindow, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK TWin32View::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE is where lpCreateParams first reaches the view; messages sent before it find no
    // view and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* view = static_cast<TWin32View*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set here because CreateWindowExW has not yet returned the handle to the constructor, and
        // the later creation messages already reach OnMessage.
        view->FWindow = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view = reinterpret_cast<TWin32View*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // A view detached by the destructor, or one bound to another window, leaves the message to the
    // default procedure.
    if (view == nullptr || view->FWindow != window)
        return DefWindowProcW(window, message, wParam, lParam);
    return view->OnMessage(message, wParam, lParam);
}

LRESULT TWin32View::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // The dialog manager turns Enter into IDOK in a window that is no dialog: the focused
        // button is meant.
        if (LOWORD(wParam) == IDOK && lParam == 0) {
            const HWND focus = GetFocus();
            const int id = GetDlgCtrlID(focus);
            if (GetParent(focus) == FWindow && (id == IdBtFolder || id == IdBtUpdate || id == IdBtModule))
                SendMessageW(focus, BM_CLICK, 0, 0);
        } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IdBtFolder)
            Run(FHandlers.folderClick);
        else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IdBtUpdate)
            Run(FHandlers.updateClick);
        else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IdBtModule)
            Run(FHandlers.moduleClick);
        // Every command is handled here and returns 0; none reaches DefWindowProcW.
        return 0;
    case WM_AUTOSTART: Run(FHandlers.autoStart); return 0;
    case WM_CLOSE:
        // mayClose can refuse: returning 0 skips DefWindowProcW, whose WM_CLOSE handling would
        // destroy the window.
        if (FHandlers.mayClose && !FHandlers.mayClose())
            return 0;
        break;
    case WM_SETCURSOR:
        // TRUE stops DefWindowProcW from putting back the class arrow while a handler is busy.
        if (FBusy) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    // Ends the message loop when the window is destroyed while the view is still attached.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(FWindow, message, wParam, lParam);
}
