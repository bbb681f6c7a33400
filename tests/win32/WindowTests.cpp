// SPDX-License-Identifier: Apache-2.0
// The main window and the PIN dialog as native windows: layout, fonts, tab order, the token
// list, the folder picker.
#include "WinTestSupport.h"
#include "WindowDriver.h"

#include <commctrl.h>
#include <commdlg.h>

#include <atomic>
#include <optional>
#include <thread>

#include "app/FmMain.h"
#include "app/LoginTexts.h"
#include "common/Pin.h"
#include "common/WideText.h"
#include "ui/win32/MainWindow.h"
#include "ui/win32/PasswordDialog.h"

namespace {
struct TPlace {
    int id;
    const wchar_t* className;
    int left, top, width, height;  // height -1: the control's own (a closed drop-down list)
    bool fitsText;                 // a label may be wider, when its text needs it
    const wchar_t* text;
};

// Each entry is looked up by id, and a missing control or one of another class fails once and
// skips the rest, so no later check runs on a null handle. Left and top must match exactly, and
// height too unless it is negative. Width must match exactly, or with fitsText be at least the
// given one: a label given as 8,8,48,13 with fitsText passes at width 52 but fails at 44.
void ExpectPlaces(HWND parent, const std::vector<TPlace>& places)
{
    for (const TPlace& p : places) {
        const HWND control = GetDlgItem(parent, p.id);
        const std::string name = Utf8(p.text) + " (" + Utf8(p.className) + ")";
        if (control == nullptr || _wcsicmp(ClassOf(control).c_str(), p.className) != 0) {
            Expect(false, name + " exists");
            continue;
        }
        const RECT r = ChildRect(control);
        const int width = r.right - r.left;
        Expect(r.left == p.left && r.top == p.top && (p.fitsText ? width >= p.width : width == p.width) &&
                   (p.height < 0 || r.bottom - r.top == p.height),
               name + " placed at " + std::to_string(r.left) + "," + std::to_string(r.top) + " size " +
                   std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
        // Combo boxes are left out of the text check; their entries are checked apart in
        // CheckMainWindow, and the tables give them an empty text.
        if (_wcsicmp(p.className, L"ComboBox") != 0)
            ExpectText(TextOf(control), p.text, "text of " + name);
    }
}

void ExpectFont(HWND window, const wchar_t* face, int points)
{
    const HDC screen = GetDC(nullptr);
    // The negative LOGFONT height is the character height in pixels for the screen's DPI. At 96
    // DPI, 8 points gives MulDiv(8, 96, 72) = 11 after rounding, so -11; 9 points gives -12. At
    // 120 DPI, 8 points gives -13.
    const int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    const LOGFONTW lf = FontOf(window);
    ExpectText(lf.lfFaceName, face, "font of " + Utf8(TextOf(window)));
    // Face, size and the RUSSIAN_CHARSET character set must all match for the check to pass.
    Expect(lf.lfHeight == height && lf.lfCharSet == RUSSIAN_CHARSET,
           "font size and Cyrillic character set of " + Utf8(TextOf(window)));
}

// Tab goes through the controls in this order and back to the first.
void ExpectTabOrder(HWND parent, const std::vector<int>& ids)
{
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // GetNextDlgTabItem is asked from each control in turn, so every step of the cycle is
        // checked, not only the start.
        const HWND next = GetNextDlgTabItem(parent, GetDlgItem(parent, ids[i]), FALSE);
        // The modulo wraps the last control back to the first: with four ids, the one after index
        // 3 is index 0.
        Expect(next == GetDlgItem(parent, ids[(i + 1) % ids.size()]),
               "tab after control " + std::to_string(ids[i]) + " goes to " + std::to_string(GetDlgCtrlID(next)));
    }
}

// The title bar and the task bar show the program's icon.
void ExpectProgramIcon(HWND window, const std::string& name)
{
    // Both sizes are asked for, because the title bar uses the small icon and the task bar may use
    // the big one; a zero result means no icon is set.
    Expect(SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0 && SendMessageW(window, WM_GETICON, ICON_SMALL, 0) != 0,
           name + " has the program's icon, big and small");
}

void ExpectCentredOver(HWND window, HWND over)
{
    RECT r, o;
    GetWindowRect(window, &r);
    GetWindowRect(over, &o);
    // The edges are summed instead of halved, so the test compares doubled centres with no
    // rounding; the tolerance of 1 lets an odd difference in sizes leave the centres half a pixel
    // apart.
    Expect(std::abs((r.left + r.right) - (o.left + o.right)) <= 1 &&
               std::abs((r.top + r.bottom) - (o.top + o.bottom)) <= 1,
           "centred over the main window");
}

HWND MainWindow()
{
    // The window is looked up anew on each call, by process, class and caption, so this is null
    // before the window shows and after it closes.
    return FindTopWindow(GetCurrentProcessId(), MainWindowClass, MainCaption);
}

// The main window waits for the user: no box over it, and its handlers are done (their
// thread turns its controls off while they work).
bool Idle(HWND main)
{
    // A null handle counts as not idle, so a step that calls this before the window exists just
    // reports that it is not ready.
    return main != nullptr && IsWindowEnabled(main) && IsWindowEnabled(GetDlgItem(main, IdCbToken));
}

void CheckMainWindow(HWND main)
{
    const SIZE client = ClientSize(main);
    // The client size is checked in pixels, exactly, so any change to the layout constants shows
    // up here.
    Expect(client.cx == 283 && client.cy == 143,
           "client area " + std::to_string(client.cx) + "x" + std::to_string(client.cy));
    Expect(!(GetWindowLongW(main, GWL_STYLE) & WS_THICKFRAME), "not resizable");
    ExpectProgramIcon(main, "the main window");
    // The folder edit must show fixtures.Path(L"new"), the same folder InteractiveWindow passes
    // with /f.
    ExpectPlaces(main,
                 {{IdLabel1, L"Static", 8, 8, 48, 13, true, L"Пристрій:"},
                  {IdCbToken, L"ComboBox", 8, 22, 265, -1, false, L""},
                  {IdLabel2, L"Static", 8, 48, 123, 13, true, L"Папка з сертифікатами:"},
                  {IdEdDirName, L"Edit", 8, 62, 225, 21, false, fixtures.Path(L"new").c_str()},
                  {IdBtFolder, L"Button", 240, 62, 32, 20, false, L"..."},
                  {IdBtUpdate, L"Button", 8, 96, 265, 33, false, L"Записати сертифікати"}});
    ExpectFont(GetDlgItem(main, IdLabel1), L"MS Sans Serif", 8);
    ExpectFont(GetDlgItem(main, IdBtUpdate), L"MS Sans Serif", 8);
    ExpectTabOrder(main, {IdCbToken, IdEdDirName, IdBtFolder, IdBtUpdate});
    // A token is found in this run, so the module button must stay hidden.
    Expect(!IsWindowVisible(GetDlgItem(main, IdBtModule)), "the module button only beside the no-token text");
    // The low two bits of a combo box's style hold its kind, and CBS_DROPDOWNLIST is 3; a
    // CBS_DROPDOWN value of 2 would let the user type.
    Expect((GetWindowLongW(GetDlgItem(main, IdCbToken), GWL_STYLE) & 3) == CBS_DROPDOWNLIST, "no typing in the list");

    // Only the second slot holds a token; its entry carries slot index 1.
    const HWND list = GetDlgItem(main, IdCbToken);
    // The fixture declares an empty reader in slot 0 and the token in slot 1. So there is a single
    // entry, and its item data holds the slot, not the list position.
    Expect(SendMessageW(list, CB_GETCOUNT, 0, 0) == 1, "one token entry");
    Expect(SendMessageW(list, CB_GETCURSEL, 0, 0) == 0, "the first entry is selected");
    Expect(SendMessageW(list, CB_GETITEMDATA, 0, 0) == 1, "the entry carries slot index 1");
    // CB_GETLBTEXT is given no buffer size. The 80 characters hold the expected label with room to
    // spare.
    wchar_t entry[80] = L"";
    SendMessageW(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
    ExpectText(entry, L"Test token (1) — Test token", "token label, serial number and slot without the padding");
}

void CheckPinDialog(HWND dialog)
{
    // The prompt is wider than the field: the label goes on a line of its own, and the field
    // and buttons move down by that line.
    const SIZE client = ClientSize(dialog);
    // These numbers include the extra line the prompt takes, so a shorter prompt would give a
    // different size.
    Expect(client.cx == 233 && client.cy == 106,
           "PIN dialog client area " + std::to_string(client.cx) + "x" + std::to_string(client.cy));
    // The main window was moved to 20,20 before the click. A dialog centred on the screen would
    // therefore fail this check.
    ExpectCentredOver(dialog, MainWindow());
    ExpectProgramIcon(dialog, "the PIN dialog");
    Expect(GetWindow(dialog, GW_OWNER) == MainWindow(), "owned by the main window");
    // The PIN dialog is modal: its owner stays disabled until it closes.
    Expect(!IsWindowEnabled(MainWindow()), "the main window is disabled meanwhile");
    ExpectPlaces(dialog,
                 {{IdPasswordLabel, L"Static", 8, 9, 217, 28, false, L"Введіть ПІН-код токена\r\n«Test token»:"},
                  {IdPassword, L"Edit", 8, 40, 217, 23, false, L""},
                  {IDOK, L"Button", 70, 72, 75, 25, false, L"OK"},
                  {IDCANCEL, L"Button", 150, 72, 75, 25, false, L"Відміна"}});
    const HWND field = GetDlgItem(dialog, IdPassword);
    Expect(ChildRect(GetDlgItem(dialog, IdPasswordLabel)).right <= ChildRect(field).right,
           "the prompt ends where the field does");
    Expect((GetWindowLongW(field, GWL_STYLE) & ES_PASSWORD) && SendMessageW(field, EM_GETPASSWORDCHAR, 0, 0) == L'*',
           "the PIN is shown as *");
    // The limit of 8 comes from the fixture's maxpin line.
    Expect(SendMessageW(field, EM_GETLIMITTEXT, 0, 0) == 8, "the field is limited to the token's 8");
    // A button's type sits in the low four bits of its style, so masking with 0xF tells a default
    // push button from a plain one.
    Expect((GetWindowLongW(GetDlgItem(dialog, IDOK), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON, "OK is the default");
    ExpectFont(field, L"Segoe UI", 9);
    ExpectFont(GetDlgItem(dialog, IDCANCEL), L"Segoe UI", 9);
    ExpectTabOrder(dialog, {IdPassword, IDOK, IDCANCEL});
}

HWND FolderPicker()
{
    // The picker is found by its text alone, and this returns null while it is not shown.
    return FindDialogWithText(GetCurrentProcessId(), L"Вкажіть папку з сертифікатами");
}

void InteractiveWindow()
{
    // The token has one key with a certificate in slot 1 and the PIN 1234. Because the PIN dialog
    // is cancelled, the check at the end expects this token to be left as it was.
    memtoken::Load(fixtures.WriteToken("slot 0 Empty reader\nslot 1   Test token\npin 1234 3\nmaxpin 8\n"
                                       "pub KeyA 01 " +
                                       fixtures.modulus + " 2048\npriv 01\ncert 01 a-old.der\n"));
    // The steps are set up before RunInProcess starts the program. Each returns false while the
    // window it needs is not there, and true once it has checked and acted.
    TScript script;
    script.Then("main window", [] {
        const HWND main = MainWindow();
        if (!Idle(main))
            return false;
        CheckMainWindow(main);
        // Off the screen's centre, so that the PIN dialog shows where it centres.
        SetWindowPos(main, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The click is posted, not sent. A sent BM_CLICK would not return until the modal PIN
        // dialog closed, and this step would block on it.
        PostMessageW(GetDlgItem(main, IdBtUpdate), BM_CLICK, 0, 0);
        return true;
    });
    script.Then("PIN dialog", [] {
        const HWND dialog = FindTopWindow(GetCurrentProcessId(), L"#32770", PinCaption);
        if (dialog == nullptr)
            return false;
        CheckPinDialog(dialog);
        // Escape in the PIN field cancels the dialog, so nothing is written to the token.
        PressKey(GetDlgItem(dialog, IdPassword), VK_ESCAPE);
        return true;
    });
    const std::wstring start = L"C:\\windows\\system32";
    script.Then("folder picker starting at an existing folder", [start] {
        const HWND main = MainWindow();
        if (!Idle(main))
            return false;
        // The edit's text is set directly, so the picker starts from a folder known to exist.
        SetWindowTextW(GetDlgItem(main, IdEdDirName), start.c_str());
        // Enter presses the focused button.
        SetFocus(GetDlgItem(main, IdBtFolder));
        // This goes through the keyboard instead of BM_CLICK, so it also checks that the folder
        // button takes Enter.
        PressKey(GetDlgItem(main, IdBtFolder), VK_RETURN);
        return true;
    });
    script.Then("confirm the starting folder", [] {
        const HWND picker = FolderPicker();
        if (picker == nullptr)
            return false;
        Expect(GetWindow(picker, GW_OWNER) == MainWindow(), "the picker is owned by the main window");
        // OK keeps the starting folder, and the next step expects it back in the edit.
        PressButton(picker, IDOK);
        return true;
    });
    script.Then("folder picker for a folder that does not exist", [start] {
        const HWND main = MainWindow();
        // The step waits until the picker has closed and the main window is enabled again.
        if (!Idle(main) || FolderPicker() != nullptr)
            return false;
        const HWND edit = GetDlgItem(main, IdEdDirName);
        // The folder is compared without regard to case, because the picker may return its path in
        // another case than the one typed.
        Expect(_wcsicmp(TextOf(edit).c_str(), start.c_str()) == 0, "the chosen folder: " + Utf8(TextOf(edit)));
        // A folder that cannot exist. The picker still opens, as the next step waits for it, and
        // PickerStartingSelection shows it then starts with no selection.
        SetWindowTextW(edit, L"Z:\\no such folder");
        PostMessageW(GetDlgItem(main, IdBtFolder), BM_CLICK, 0, 0);
        return true;
    });
    script.Then("cancel the picker", [] {
        const HWND picker = FolderPicker();
        if (picker == nullptr)
            return false;
        PressButton(picker, IDCANCEL);
        return true;
    });
    script.Then("close the main window", [] {
        const HWND main = MainWindow();
        if (!Idle(main) || FolderPicker() != nullptr)
            return false;
        // Cancelling the picker must leave the typed path in the edit untouched.
        ExpectText(TextOf(GetDlgItem(main, IdEdDirName)), L"Z:\\no such folder", "cancel keeps the folder text");
        PostMessageW(main, WM_CLOSE, 0, 0);
        return true;
    });
    // The steps above run while the program runs here, on the fixture module and the folder the
    // edit first shows.
    const int status = RunInProcess({L"/m", fixtures.module, L"/f", fixtures.Path(L"new")});
    ExpectProblemsNone(script.Problems());
    Expect(status == 0, "exit status " + std::to_string(status));
    // Slot 1 must be unchanged, because the PIN dialog was cancelled before any write.
    Expect(memtoken::Describe(1) == KeyAUnchanged(), "token unchanged: " + memtoken::Describe(1));
}
WIN_TEST("main window, PIN dialog and folder picker", InteractiveWindow);

// The file name field of the system's open-file dialog: a combo box whose text is the name.
HWND FileNameField(HWND dialog)
{
    // The combo box id is tried first, and the edit id only when no such combo box exists. Null
    // from both makes the picker step report that it is not ready yet.
    const HWND combo = GetDlgItem(dialog, 0x47c);                 // cmb13
    return combo != nullptr ? combo : GetDlgItem(dialog, 0x480);  // edt1
}

// A module that cannot be loaded is replaced from its box: the picked module is loaded,
// remembered under HKCU and the window goes on with its tokens.
void ModulePickedFromTheMessage()
{
    // A module remembered by an earlier run would be loaded in place of the missing one, so the
    // key is removed first and again at the end.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\tokencert");
    memtoken::Load(fixtures.WriteToken(TokenWithKeyA()));
    TScript script;
    script.Then("the module's box", [] {
        // The box has the main window's caption but the dialog class, so it is never confused with
        // the main window itself.
        const HWND box = FindTopWindow(GetCurrentProcessId(), L"#32770", MainCaption);
        if (box == nullptr)
            return false;
        const std::wstring named = L"Не вдається завантажити бібліотеку PKCS#11 C:\\no\\such.dll\r\n";
        // Only the opening line naming the module is compared; the text after it is not checked.
        ExpectText(MessageText(box).substr(0, named.size()), named, "the box names the module");
        PressButton(box, IDOK);
        return true;
    });
    script.Then("the module picker", [] {
        const HWND picker =
            FindTopWindow(GetCurrentProcessId(), L"#32770", L"Вкажіть модуль PKCS#11 (бібліотеку токена)");
        // A picker whose file name field is not there yet counts as not ready, as does no picker
        // at all.
        const HWND field = picker != nullptr ? FileNameField(picker) : nullptr;
        if (field == nullptr)
            return false;
        wchar_t shown[MAX_PATH] = L"";
        wchar_t system[MAX_PATH] = L"";
        // CDM_GETFOLDERPATH asks the open-file dialog which folder it shows, and the answer is
        // compared with the system folder without regard to case.
        SendMessageW(picker, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(shown));
        GetSystemDirectoryW(system, MAX_PATH);
        Expect(lstrcmpiW(shown, system) == 0, "the picker opens in the system folder, not in " + Utf8(shown));
        // The full path is typed into the name field, so the dialog's starting folder does not
        // matter to the choice.
        SetWindowTextW(field, fixtures.module.c_str());
        PressButton(picker, IDOK);
        return true;
    });
    script.Then("the window with its token", [] {
        const HWND main = MainWindow();
        // The step waits both for the main window to be idle and for the module's box to have
        // gone.
        if (!Idle(main) ||
            FindTopWindow(GetCurrentProcessId(), L"#32770", MainCaption) != nullptr)
            return false;
        Expect(SendMessageW(GetDlgItem(main, IdCbToken), CB_GETCOUNT, 0, 0) == 1, "the token is listed");
        PostMessageW(main, WM_CLOSE, 0, 0);
        return true;
    });
    const int status = RunInProcess({L"/m", L"C:\\no\\such.dll"});
    ExpectProblemsNone(script.Problems());
    Expect(status == 0, "exit status " + std::to_string(status));
    wchar_t remembered[MAX_PATH] = L"";
    // RegGetValueW takes the buffer size in bytes, not characters. If the value is missing, the
    // buffer stays empty and the check below fails.
    DWORD size = sizeof(remembered);
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\tokencert", L"Module", RRF_RT_REG_SZ, nullptr, remembered, &size);
    ExpectText(remembered, fixtures.module, "the module remembered under HKCU");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\tokencert");
}
WIN_TEST("module picked from the message and remembered", ModulePickedFromTheMessage);

// The real window, with the folder picker replaced by a note of what it was asked.
class TPickerRecordingView : public TWin32View {
public:
    // Each call is recorded as title and start joined by "|", and the empty result behaves as a
    // cancelled picker.
    std::optional<std::string> PickFolder(const std::string& title, const std::string& start) override
    {
        asked.push_back(title + "|" + start);
        return std::nullopt;
    }
    std::vector<std::string> asked;
};

void PickerStartingSelection()
{
    // Folder texts are UTF-8 inside; a Cyrillic folder name must be found as it is.
    const std::wstring cyrillic = fixtures.Path(L"Сертифікати");
    // If the folder already exists, the call fails and leaves it in place; either way the folder
    // exists for the first case.
    CreateDirectoryW(cyrillic.c_str(), nullptr);
    const std::string title = "Вкажіть папку з сертифікатами";
    const struct {
        std::wstring folderText;
        std::wstring start;
    } cases[] = {{cyrillic, cyrillic}, {fixtures.Path(L"no such folder"), L""}, {L"", L""}};
    for (const auto& c : cases) {
        TPickerRecordingView view;
        TForm1 form(view, {"tokencert.exe"});
        view.SetFolderText(Utf8(c.folderText));
        form.BtFolderClick();
        // The picker must be asked exactly once, with that title and start.
        Expect(view.asked == std::vector<std::string>{title + "|" + Utf8(c.start)},
               "picker for \"" + Utf8(c.folderText) + "\" asked: " + (view.asked.empty() ? "" : view.asked[0]));
        ExpectText(Widen(view.FolderText()), c.folderText, "cancel keeps the folder text");
    }
}
WIN_TEST("folder picker: title and starting selection", PickerStartingSelection);

// A token's label may be 32 characters long: the prompt shows it whole, with the closing quote
// and colon, and its static is big enough for the text in the dialog's font, above the field.
void PinDialogShowsTheWholeLabel()
{
    // The 32 wide letters test the longest label at its widest. The short label tests the one-line
    // case, and the quotes and ampersand test that no character is taken as a prefix.
    for (const std::wstring& label : {std::wstring(L"Щедрик-Шевчишин Ярослав Жмуренко"), std::wstring(32, L'Ш'),
                                     std::wstring(L"Іваненко О.П."), std::wstring(L"ТОВ «Кредо» & Ко")}) {
        const std::string prompt = PinPromptText({Utf8(label), ""});
        TWin32PasswordDlg dialogPort;
        dialogPort.SetPrompt(prompt);
        TScript script;
        // Captures by reference are safe here: Execute below runs the dialog and returns within
        // this loop iteration, while label, prompt and dialogPort still live.
        script.Then("PIN dialog for " + Utf8(label), [&] {
            const HWND dialog = FindTopWindow(GetCurrentProcessId(), L"#32770", PinCaption);
            if (dialog == nullptr)
                return false;
            const HWND caption = GetDlgItem(dialog, IdPasswordLabel);
            std::wstring shown = TextOf(caption);
            // The dialog may break the prompt into two lines with CRLF. The first break is turned
            // back into a space before the prompt is compared.
            if (const std::size_t lineEnd = shown.find(L"\r\n"); lineEnd != std::wstring::npos)
                shown.replace(lineEnd, 2, L" ");
            ExpectText(shown, Widen(prompt), "the prompt whole");
            Expect(GetWindowLongW(caption, GWL_STYLE) & SS_NOPREFIX, "an & in the label is shown as it is");
            const std::wstring text = TextOf(caption);
            const HDC dc = GetDC(caption);
            // The control's own font is selected, so the measured size is the size actually drawn.
            const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(caption, WM_GETFONT, 0, 0)));
            RECT needed{};
            // With DT_CALCRECT and no DT_WORDBREAK, DrawTextW only measures. It gives the width of
            // the longest line and the height of all lines, and DT_NOPREFIX counts an ampersand as
            // a character.
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                      DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX | DT_CALCRECT);
            // The old font goes back into the DC before the DC is released.
            SelectObject(dc, old);
            ReleaseDC(caption, dc);
            const RECT room = ChildRect(caption), field = ChildRect(GetDlgItem(dialog, IdPassword));
            Expect(needed.right <= room.right - room.left && needed.bottom <= room.bottom - room.top,
                   "the text fits its static: " + std::to_string(needed.right) + "x" + std::to_string(needed.bottom) +
                       " in " + std::to_string(room.right - room.left) + "x" + std::to_string(room.bottom - room.top));
            Expect(room.bottom <= field.top, "the prompt stands above the field");
            const SIZE client = ClientSize(dialog);
            // Every control must lie within the client area, so no button is cut off by a tall
            // prompt.
            for (const int id : {IdPasswordLabel, IdPassword, IDOK, IDCANCEL}) {
                const RECT r = ChildRect(GetDlgItem(dialog, id));
                Expect(r.left >= 0 && r.right <= client.cx && r.bottom <= client.cy,
                       "control " + std::to_string(id) + " inside the dialog");
            }
            PressKey(GetDlgItem(dialog, IdPassword), VK_ESCAPE);
            return true;
        });
        TPin pin;
        // Execute returns false when the dialog is cancelled; the 8 is the longest PIN the field
        // may take.
        Expect(!dialogPort.Execute(8, pin), "Esc cancels");
        ExpectProblemsNone(script.Problems());
    }
}
WIN_TEST("PIN dialog: the token's whole label", PinDialogShowsTheWholeLabel);

// A run over every token names them all on top of the list and selects that entry; the
// logic's positions still count the tokens alone.
void EveryTokenEntry()
{
    TWin32View view;
    // The slots, 3 and 0, are given out of order, so the check below shows that list positions and
    // slots stay apart.
    view.AddToken("Токен А", 3);
    view.AddToken("Token B", 0);
    view.SelectToken(0);
    // The entry goes on top, so list index 0 is the entry and each token moves down one in the
    // list. SelectedToken, TokenCount and TokenSlot still count tokens from 0.
    view.AddEveryTokenEntry("усі токени (2)");
    const HWND list = GetDlgItem(view.Handle(), IdCbToken);
    wchar_t entry[80] = L"";
    SendMessageW(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
    ExpectText(entry, L"усі токени (2)", "the entry on top");
    Expect(SendMessageW(list, CB_GETCOUNT, 0, 0) == 3 && SendMessageW(list, CB_GETCURSEL, 0, 0) == 0,
           "the entry is selected above the two tokens");
    Expect(view.EveryTokenChosen() && view.SelectedToken() == -1 && view.TokenCount() == 2, "every token chosen");
    Expect(view.TokenSlot(0) == 3 && view.TokenSlot(1) == 0, "the tokens keep their slots");
    // List index 2 is the second token, which is why SelectedToken is expected to be 1.
    SendMessageW(list, CB_SETCURSEL, 2, 0);  // the person picks a token
    Expect(!view.EveryTokenChosen() && view.SelectedToken() == 1, "a token picked in place of every token");
    view.SelectToken(-1);
    Expect(view.EveryTokenChosen(), "-1 selects the entry again");
}
WIN_TEST("token list: the entry for every token", EveryTokenEntry);

// A run on a token as slow as a card: the window keeps taking its messages (a thread of the
// test asks IsHungAppWindow every half second), and shows how many certificates are written
// and the key in hand.
void SlowRunKeepsAnswering()
{
    memtoken::Load(fixtures.WriteToken("delay 100\n" + TokenWithKeyA()));
    // The flags are shared with the watching thread, hence atomics.
    std::atomic<bool> running = true;
    std::atomic<int> checks = 0, hung = 0;
    // The window is checked every 500 ms and counted only while it exists, so checks stays at 0 if
    // the window never showed.
    std::thread watch([&] {
        while (running) {
            if (const HWND main = MainWindow()) {
                ++checks;
                hung += IsHungAppWindow(main) ? 1 : 0;
            }
            Sleep(500);
        }
    });
    struct TProgressSeen {
        std::wstring count, key;
        LRESULT position = -1, top = -1;
    };
    // The snapshot is held by a shared pointer, so the step's copy of the lambda and this function
    // read the same values.
    auto seen = std::make_shared<TProgressSeen>();
    TScript script;
    script.Then("the progress of the writes", [seen] {
        const HWND main = MainWindow();
        const HWND bar = main != nullptr ? GetDlgItem(main, IdPbWrite) : nullptr;
        // The step is not ready until the progress bar is visible, so the values are taken at the
        // first moment the bar shows.
        if (bar == nullptr || !IsWindowVisible(bar))
            return false;
        seen->count = TextOf(GetDlgItem(main, IdLbWritten));
        seen->key = TextOf(GetDlgItem(main, IdLbKey));
        seen->position = SendMessageW(bar, PBM_GETPOS, 0, 0);
        // With FALSE, PBM_GETRANGE returns the upper limit of the range.
        seen->top = SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
        Expect(!IsWindowVisible(GetDlgItem(main, IdBtUpdate)), "the progress stands in the update button's place");
        Expect(!IsWindowEnabled(GetDlgItem(main, IdCbToken)), "the token list is off during the run");
        return true;
    });
    // The PIN 1234 matches the fixture, so the run writes without asking.
    const int status =
        RunInProcess({L"/m", fixtures.module, L"/a", L"/q", L"/p", L"1234", L"/f", fixtures.Path(L"new")});
    // The watcher is stopped and joined before running, checks and hung go out of scope.
    running = false;
    watch.join();
    ExpectProblemsNone(script.Problems());
    Expect(status == 0, "exit status " + std::to_string(status));
    // The snapshot is taken when the bar first shows, before the single write is done, so it reads
    // 0 of 1.
    ExpectText(seen->count, L"Записано 0 з 1", "the count");
    ExpectText(seen->key, L"KeyA", "the key in hand");
    Expect(seen->position == 0 && seen->top == 1,
           "the bar at " + std::to_string(seen->position) + " of " + std::to_string(seen->top));
    Expect(checks > 0 && hung == 0,
           "not answering at " + std::to_string(hung) + " of " + std::to_string(checks) + " checks");
    // Afterwards, the write itself must have reached the token.
    Expect(memtoken::Describe(0) == KeyAWritten(), "the certificate written: " + memtoken::Describe(0));
}
WIN_TEST("a slow run: the window answers and shows the progress", SlowRunKeepsAnswering);
}  // namespace
