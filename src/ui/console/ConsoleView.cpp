// SPDX-License-Identifier: Apache-2.0
#include "ui/console/ConsoleView.h"

#include <charconv>
#include <cstdio>
#include <unistd.h>

#include "ui/console/ConsoleTerminal.h"

void TConsoleView::AddToken(const std::string& text, int slotIndex)
{
    FTokens.emplace_back(text, slotIndex);
}

int TConsoleView::TokenCount() const
{
    return static_cast<int>(FTokens.size());
}

int TConsoleView::SelectedToken() const
{
    return FSelected;
}

void TConsoleView::SelectToken(int position)
{
    FSelected = position;
}

// at() throws std::out_of_range for any position outside the list, including -1, which becomes a
// huge size_t.
int TConsoleView::TokenSlot(int position) const
{
    return FTokens.at(static_cast<std::size_t>(position)).second;
}

void TConsoleView::ClearTokens()
{
    FTokens.clear();
    // -1 stands for no selected token.
    FSelected = -1;
}

// With fewer than two tokens, or without a terminal on both standard input and output, nothing is
// asked and the current selection is returned. Otherwise the tokens are listed from 1 on stderr,
// and the prompt repeats until an answer fits. End of input gives -1, a blank line gives 0 (the
// first token), and n in 1..count gives n-1; for example, "2" with three tokens gives 1.
int TConsoleView::ChooseToken(const TTokenQuestion& question)
{
    if (FTokens.size() < 2 || !IsTerminal(STDIN_FILENO) || !IsTerminal(STDOUT_FILENO))
        return FSelected;
    for (std::size_t i = 0; i < FTokens.size(); ++i)
        std::fputs((std::to_string(i + 1) + ". " + FTokens[i].first + "\n").c_str(), stderr);
    for (;;) {
        std::fputs(question.prompt.c_str(), stderr);
        std::fflush(stderr);
        TPin answer;  // read as a PIN line is, though it is no secret
        if (ReadPinLine(STDIN_FILENO, 0, answer) == TPinLine::End) {
            std::fputs("\n", stderr);
            return -1;
        }
        const std::string_view line = answer.Text();
        // Leading spaces and tabs are skipped; a line holding only these counts as pressing Enter.
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            return 0;
        std::size_t number = 0;
        const char* end = line.data() + line.size();
        // rest == end rejects anything after the digits, so "2 " or "2x" brings the retry text and
        // the prompt again.
        const auto [rest, ec] = std::from_chars(line.data() + start, end, number);
        if (ec == std::errc() && rest == end && number >= 1 && number <= FTokens.size())
            return static_cast<int>(number - 1);
        std::fputs((question.retry + "\n").c_str(), stderr);
    }
}

std::string TConsoleView::FolderText() const
{
    return FFolder;
}

void TConsoleView::SetFolderText(const std::string& text)
{
    FFolder = text;
}

int TConsoleView::ShowMessageBox(const std::string& text, const std::string& /*caption*/, unsigned flags,
                                 const std::string& details)
{
    // Any open progress line is closed first, so that the message starts on a line of its own.
    EndProgressLine();
    // Error boxes go to stderr, all others to stdout; the result is IdOk whatever buttons the
    // flags ask for.
    std::FILE* out = (flags & MbIconError) ? stderr : stdout;
    // The details come first, so that the summary stays the last line.
    std::string line = details.empty() ? ConsoleText(text) : ConsoleText(details + "\r\n" + text);
    // Adds a newline unless the text already ends with one; empty text prints as a blank line.
    if (line.empty() || line.back() != '\n')
        line.push_back('\n');
    std::fputs(line.c_str(), out);
    std::fflush(out);
    return IdOk;
}

std::optional<std::string> TConsoleView::PickFolder(const std::string& /*title*/, const std::string& /*start*/)
{
    // There is no folder picker on the console: the answer is always no folder.
    return std::nullopt;
}

TPasswordDlg& TConsoleView::PasswordDlg()
{
    return FPasswordDlg;
}

void TConsoleView::SetScreenCursor(int /*cursor*/) { }

void TConsoleView::RunStarts(const std::string& tokenName)
{
    std::printf("%s\n", tokenName.c_str());
    std::fflush(stdout);
}

void TConsoleView::WriteProgress(int written, int total, const std::string& /*keyName*/)
{
    // Progress is only drawn when stderr is a terminal. The leading \r rewrites the same line on
    // each call, and the line is closed once written equals total.
    if (!IsTerminal(STDERR_FILENO))
        return;
    std::fprintf(stderr, "\rЗаписано сертифікатів: %d з %d", written, total);
    std::fflush(stderr);
    FProgressShown = true;
    if (written == total)
        EndProgressLine();
}

void TConsoleView::EndProgressLine()
{
    // Prints the newline only while a progress line is open, so repeated calls add no blank lines.
    if (!FProgressShown)
        return;
    std::fputs("\n", stderr);
    FProgressShown = false;
}

void TConsoleView::Repaint() { }

void TConsoleView::PostAutoStart()
{
    FAutoStartPosted = true;
}

void TConsoleView::Close() { }

bool TConsoleView::AutoStartPosted() const
{
    return FAutoStartPosted;
}

std::string ConsoleText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the CR of each CR LF pair; a lone CR is kept. For example, "a\r\nb\r" becomes
        // "a\nb\r".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}
