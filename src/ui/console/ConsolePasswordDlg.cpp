// SPDX-License-Identifier: Apache-2.0
#include "ui/console/ConsolePasswordDlg.h"

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

#include "app/LoginTexts.h"
#include "host/StopRequests.h"
#include "ui/console/ConsoleTerminal.h"

namespace {
constexpr char CtrlC = 0x03, CtrlD = 0x04, Backspace = 0x08, Escape = 0x1b, Delete = 0x7f;
// Without a limit from the token, a longer line of standard input is taken for no PIN at all.
constexpr std::size_t UnlimitedPinBytes = 4096;
constexpr std::size_t MaxUtf8CharacterBytes = 4;

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void RemoveLastCharacter(TPin& pin)
{
    while (!pin.Empty() && IsContinuation(pin.Text().back()))
        pin.DropLast();
    pin.DropLast();
}

bool IsTrailingBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

int CountCharacters(std::string_view text)
{
    int count = 0;
    for (char c : text)
        count += !IsContinuation(c);
    return count;
}

std::size_t PinByteLimit(int maxLen)
{
    return maxLen > 0 ? static_cast<std::size_t>(maxLen) * MaxUtf8CharacterBytes : UnlimitedPinBytes;
}

std::string TooLongText(int maxLen)
{
    const std::string limit =
        maxLen > 0 ? std::to_string(maxLen) + " символів" : std::to_string(UnlimitedPinBytes) + " байтів";
    return "Рядок зі стандартного входу задовгий для ПІН-коду (дозволено не більше " + limit +
        "), тому його не надіслано на пристрій. Запуск завершено.";
}

// Where an escape sequence being read stands: cursor and editing keys send "ESC [ ... final"
// or "ESC O key", and every byte of them is dropped.
enum class TEscape { None, Start, Csi, Ss3 };

// Whether c belongs to an escape sequence (and is dropped); advances state.
bool InEscapeSequence(TEscape& state, char c)
{
    switch (state) {
    case TEscape::None: state = c == Escape ? TEscape::Start : TEscape::None; return state == TEscape::Start;
    case TEscape::Start:
        state = c == '[' ? TEscape::Csi : c == 'O' ? TEscape::Ss3 : TEscape::None;
        return state != TEscape::None;  // else a lone Esc key: c is an ordinary key
    case TEscape::Csi:
        // Parameter and intermediate bytes run up to one final byte.
        if (c >= 0x20 && c <= 0x3f)
            return true;
        state = TEscape::None;
        return c >= 0x40 && c <= 0x7e;
    case TEscape::Ss3: state = TEscape::None; return true;
    }
    return false;
}
}  // namespace

TPinLine ReadPinLine(int fd, int maxLen, TPin& pin)
{
    const std::size_t byteLimit = PinByteLimit(maxLen);
    bool gotAny = false;
    char c;
    while (read(fd, &c, 1) == 1) {
        gotAny = true;
        if (c == '\n')
            break;
        if (pin.Text().size() > byteLimit)  // one byte over the limit is room for a CR before the LF
            return TPinLine::TooLong;
        pin.Append(c);
    }
    // What a shell adds to a piped line ("echo 1234 | ..." in cmd.exe sends "1234 ", and CR LF)
    // is no part of the PIN; a try lost at every run would be.
    while (!pin.Empty() && IsTrailingBlank(pin.Text().back()))
        pin.DropLast();
    if (!gotAny)
        return TPinLine::End;
    if (pin.Text().size() > byteLimit || (maxLen > 0 && CountCharacters(pin.Text()) > maxLen))
        return TPinLine::TooLong;
    return TPinLine::Read;
}

bool ReadPinKeys(int fd, int maxLen, TPin& pin)
{
    bool skipping = false;  // the rest of a character typed beyond maxLen
    TEscape escape = TEscape::None;
    char c;
    while (WaitForKey(fd) && read(fd, &c, 1) == 1) {
        if (InEscapeSequence(escape, c))
            continue;
        if (c == '\r' || c == '\n')
            return true;
        if (c == CtrlC)
            RequestStop();  // as the interrupt key would, were it not read as a key here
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
                pin.Append(c);
            continue;
        }
        skipping = maxLen > 0 && CountCharacters(pin.Text()) >= maxLen;
        if (!skipping)
            pin.Append(c);
    }
    return false;
}

bool TConsolePasswordDlg::Execute(int maxLen, TPin& pin)
{
    pin.Clear();
    if (ReadPin(maxLen, pin))
        return true;
    pin.Clear();
    std::fprintf(stderr, "%s\n", PinEntryCancelledText);
    std::fflush(stderr);
    return false;
}

void TConsolePasswordDlg::SetPrompt(const std::string& text)
{
    FPrompt = text;
}

bool TConsolePasswordDlg::ReadPin(int maxLen, TPin& pin)
{
    if (!IsTerminal(STDIN_FILENO)) {
        const TPinLine line = ReadPinLine(STDIN_FILENO, maxLen, pin);
        if (line == TPinLine::TooLong) {
            pin.Clear();
            throw std::runtime_error(TooLongText(maxLen));
        }
        return line == TPinLine::Read;
    }

    bool confirmed;
    {
        // The prompt only once echo is off: what is typed after it is never shown.
        TRawTerminal raw(STDIN_FILENO);
        std::fprintf(stderr, "%s ", FPrompt.c_str());
        std::fflush(stderr);
        confirmed = ReadPinKeys(STDIN_FILENO, maxLen, pin);
    }
    std::fputs("\n", stderr);
    return confirmed;
}

bool TConsolePasswordDlg::Interactive() const
{
    return IsTerminal(STDIN_FILENO);
}
