// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "app/MessageDlg.h"

class TPin;

// What a run on one token asks or tells the person, and nothing more.
class TRunPort {
public:
    virtual ~TRunPort() = default;
    // A box with OK. details, when not empty, are lines (CR LF between them) shown on request
    // or below the text.
    virtual void ShowBox(const std::string& text, TMsgDlgType type, const std::string& details) = 0;
    // The token the run works on, named as it starts.
    virtual void RunStarts(const std::string& tokenName) = 0;
    // Asks for the PIN that prompt requests, of at most maxLen characters (0 = no limit), into
    // pin; false when cancelled.
    virtual bool AskPin(const std::string& prompt, int maxLen, TPin& pin) = 0;
    // Whether a person types the answers to AskPin as they are asked (not so for a PIN read
    // from a pipe or a file).
    virtual bool PinsTyped() const = 0;
    // The writes begin (busy) and end.
    virtual void Busy(bool busy) = 0;
    // Before the first write (written 0) and after each one; keyName: the key whose pair is
    // written next, empty after the last.
    virtual void WriteProgress(int written, int total, const std::string& keyName) = 0;
    // A stop came during the writes: the run ends after the pair in hand, and the program with it.
    virtual void Stopping() = 0;
};
