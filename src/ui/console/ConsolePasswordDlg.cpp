#include "ui/console/ConsolePasswordDlg.h"

#include <cstdio>
#include <unistd.h>

#include "common/Wipe.h"
#include "ui/console/ConsoleTerminal.h"

namespace {
constexpr char CtrlC = 0x03, CtrlD = 0x04, Backspace = 0x08, Delete = 0x7f;

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void RemoveLastCharacter(std::string& text)
{
    while (!text.empty() && IsContinuation(text.back()))
        text.pop_back();
    if (!text.empty())
        text.pop_back();
}

int CountCharacters(const std::string& text)
{
    int count = 0;
    for (char c : text)
        count += !IsContinuation(c);
    return count;
}
}

bool ReadPinLine(int fd, std::string& pin)
{
    bool gotAny = false;
    char c;
    while (read(fd, &c, 1) == 1) {
        gotAny = true;
        if (c == '\n')
            break;
        pin.push_back(c);
    }
    if (!pin.empty() && pin.back() == '\r')
        pin.pop_back();
    return gotAny;
}

bool ReadPinKeys(int fd, int maxLen, std::string& pin)
{
    bool skipping = false;  // the rest of a character typed beyond maxLen
    char c;
    while (read(fd, &c, 1) == 1) {
        if (c == '\r' || c == '\n')
            return true;
        if (c == CtrlC || c == CtrlD)
            return false;
        if (c == Backspace || c == Delete) {
            RemoveLastCharacter(pin);
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        if (IsContinuation(c)) {
            if (!skipping)
                pin.push_back(c);
            continue;
        }
        skipping = maxLen > 0 && CountCharacters(pin) >= maxLen;
        if (!skipping)
            pin.push_back(c);
    }
    return false;
}

TConsolePasswordDlg::~TConsolePasswordDlg()
{
    SecureWipe(pin);
}

bool TConsolePasswordDlg::Execute(int maxLen)
{
    SecureWipe(pin);
    if (!IsTerminal(STDIN_FILENO))
        return ReadPinLine(STDIN_FILENO, pin);

    bool confirmed;
    {
        // The prompt only once echo is off: what is typed after it is never shown.
        TRawTerminal raw(STDIN_FILENO);
        std::fputs("Введіть ПІН-код:", stderr);
        std::fflush(stderr);
        confirmed = ReadPinKeys(STDIN_FILENO, maxLen, pin);
    }
    std::fputs("\n", stderr);
    if (!confirmed)
        SecureWipe(pin);
    return confirmed;
}

std::string TConsolePasswordDlg::Password() const
{
    return pin;
}

void TConsolePasswordDlg::ClearPassword()
{
    SecureWipe(pin);
}
