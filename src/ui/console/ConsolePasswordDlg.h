#pragma once
#include <string>

#include "app/View.h"

// The PIN dialog of the console: typed with echo off at a terminal, else one line of standard input.
class TConsolePasswordDlg : public TPasswordDlg {
public:
    ~TConsolePasswordDlg() override;
    bool Execute(int maxLen) override;
    std::string Password() const override;
    void ClearPassword() override;

private:
    std::string pin;
};

// Reads one line from fd into pin (without its line end); false at end of input before any byte.
bool ReadPinLine(int fd, std::string& pin);
// Reads typed keys from a terminal set to raw mode: Enter confirms, Ctrl-C or Ctrl-D cancels,
// Backspace removes a character, at most maxLen characters are kept (0 = no limit).
bool ReadPinKeys(int fd, int maxLen, std::string& pin);
