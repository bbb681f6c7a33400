// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "app/View.h"
#include "common/Pin.h"

// The PIN dialog of the console: typed with echo off at a terminal, else one line of standard input.
class TConsolePasswordDlg : public TPasswordDlg {
public:
    // Raises, ending the run, when a line of standard input is longer than a PIN can be.
    // A cancelled or ended entry says so on standard error.
    bool Execute(int maxLen, TPin& pin) override;
    void SetPrompt(const std::string& text) override;
    bool Interactive() const override;

private:
    bool ReadPin(int maxLen, TPin& pin);

    std::string FPrompt;
};

enum class TPinLine { Read, End, TooLong };
// Reads one line from fd into pin, without its line end and the blanks, tabs and CRs that end
// it. End: end of input before any byte.
// TooLong: more than maxLen characters (0 = no limit), or more bytes than such a PIN can
// take (4 KiB without a limit); the rest of the line is left unread.
TPinLine ReadPinLine(int fd, int maxLen, TPin& pin);
// Reads typed keys from a terminal set to raw mode: Enter confirms, Ctrl-C or Ctrl-D cancels,
// Backspace removes a character, the escape sequences of cursor and editing keys are dropped,
// at most maxLen characters are kept (0 = no limit).
bool ReadPinKeys(int fd, int maxLen, TPin& pin);
