#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/View.h"

// Exit statuses of the program.
constexpr int EXIT_WRITTEN = 0;       // certificates written, or no run was needed
constexpr int EXIT_FAILED = 1;        // any error, a cancelled PIN entry or a refused login
constexpr int EXIT_NOTHING_NEW = 2;   // every folder certificate is already on the token
constexpr int EXIT_NO_MATCH = 3;      // no folder certificate fits a key

// The main window's logic, free of any toolkit: run state, handlers and the update run.
// It reaches the window only through TView. Each handler reports an error escaping it in an
// error box and swallows the silent abort.
class TForm1 {
public:
    static constexpr const char* Caption = "Запис сертифікатів";

    // args as the platform split them, args[0] being the program itself.
    TForm1(TView& view, std::vector<std::string> args);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    void FormCreate();
    void FormShow();
    void WMAutoStart();
    void BtFolderClick();
    void BtUpdateClick();

    // FormCreate answered /?: the program ends without showing the window.
    bool Terminated() const;
    // The status the program ends with (that of the last run with /a or in console mode).
    int ExitStatus() const;

    // The rest is filled by the application work.
};
