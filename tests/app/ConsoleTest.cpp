// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <unistd.h>

#include "ui/console/ConsolePasswordDlg.h"
#include "ui/console/ConsoleView.h"

namespace {
// A pipe holding input, its writing end closed: what follows the input is end of input.
class TInput {
public:
    // The whole input is written before anything reads. The write must therefore fit in the pipe's
    // buffer, or it blocks with no reader. The largest input here is about 12 KiB.
    explicit TInput(const std::string& bytes)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        fd = fds[0];
        // A short write would leave the input cut off, so it throws instead of testing truncated
        // input.
        if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("write");
        // Closing the write end here makes a read past the data return end of file. This is what
        // the cases that never press Enter depend on.
        close(fds[1]);
    }
    // Copying is deleted, so the read end is closed exactly once.
    ~TInput() { close(fd); }
    TInput(const TInput&) = delete;
    TInput& operator=(const TInput&) = delete;
    int fd;
};

// One keystroke case: the raw bytes typed, the length limit with 0 for none, whether Enter
// confirmed the entry, and the PIN expected when it did.
struct KeysCase {
    std::string typed;
    int maxLen;
    bool confirmed;
    std::string pin;
};

class PinKeysTest : public ::testing::TestWithParam<KeysCase> { };

TEST_P(PinKeysTest, EditsLikeTheDialogsField)
{
    TInput input(GetParam().typed);
    TPin pin;
    // The PIN text is checked only on confirmation, since a cancelled read has no defined result.
    EXPECT_EQ(ReadPinKeys(input.fd, GetParam().maxLen, pin), GetParam().confirmed);
    if (GetParam().confirmed) {
        EXPECT_EQ(pin.Text(), GetParam().pin);
    }
}

// Traces: "12345" with limit 4 drops the "5", then Backspace removes "4", and "6" gives "1236".
// 0x7f and 0x08 each erase one character, so "123" becomes "19" after typing "9". Backspace
// removes a whole multi-byte letter, and the limit counts letters, so "ПІН-код" with limit 3 keeps
// three. 0x03, 0x04 or input ending before Enter cancel. Whole escape sequences are ignored, so
// Left does not move the cursor and a later Backspace still erases the last character.
INSTANTIATE_TEST_SUITE_P(
    Console, PinKeysTest,
    ::testing::Values(KeysCase{"1234\r", 0, true, "1234"}, KeysCase{"1234\n", 8, true, "1234"},
                      KeysCase{"12345\r", 4, true, "1234"},
                      KeysCase{"12345\x7f"
                               "6\r",
                               4, true, "1236"},
                      KeysCase{"123\x7f\x08"
                               "9\r",
                               0, true, "19"},
                      KeysCase{"ПІН\x7f\r", 0, true, "ПІ"}, KeysCase{"ПІН-код\r", 3, true, "ПІН"},
                      KeysCase{"12\x01\x1b"
                               "3\r",
                               0, true, "123"},
                      KeysCase{"\r", 4, true, ""},
                      KeysCase{"12\x03"
                               "34\r",
                               0, false, ""},
                      KeysCase{"12\x04", 0, false, ""}, KeysCase{"1234", 0, false, ""},
                      // Cursor and editing keys: Left, Right, Home, Delete, PageUp with a modifier, Up in
                      // application mode, F1; none of their bytes may reach the PIN.
                      KeysCase{"12\x1b[D34\r", 0, true, "1234"}, KeysCase{"1\x1b[C\x1b[H2\x1b[3~\r", 0, true, "12"},
                      KeysCase{"\x1b[5;2~12\x1bOA3\x1bOP\r", 0, true, "123"}, KeysCase{"12\x1b[D\x7f\r", 0, true, "1"},
                      KeysCase{"12\x1b[\r", 0, true, "12"}));

TEST(Console, ReadsOneLineAtATimeAndLeavesTheRestForTheNextAsk)
{
    // One descriptor serves every call, so each call must stop at its line end and leave the rest
    // unread.
    TInput input("9999\r\n\n1234\nlast");
    // The CR before LF is dropped, an empty line is still a line, and "last" without a newline is
    // read at end of input. Only the call after that reports End.
    for (const char* expected : {"9999", "", "1234", "last"}) {
        TPin pin;
        EXPECT_EQ(ReadPinLine(input.fd, 0, pin), TPinLine::Read);
        EXPECT_EQ(pin.Text(), expected);
    }
    TPin pin;
    EXPECT_EQ(ReadPinLine(input.fd, 0, pin), TPinLine::End);
}

// Only trailing blanks, tabs and CRs are stripped. Leading and inner blanks stay part of the PIN,
// as " 12 34" shows.
TEST(Console, LineLosesTheBlanksTabsAndCarriageReturnsThatEndIt)
{
    // What "echo 1234 | tokencert.com" in cmd.exe, a CR LF file or a stray tab sends.
    const std::pair<std::string, std::string> cases[] = {
        {"1234 \r\n", "1234"},  {"1234 \n", "1234"}, {"1234\t \r\r\n", "1234"}, {" 12 34\n", " 12 34"},
        {"\t1234\n", "\t1234"}, {"   \r\n", ""},     {"1234 ", "1234"},
    };
    for (const auto& [line, pin] : cases) {
        TInput input(line);
        TPin read;
        EXPECT_EQ(ReadPinLine(input.fd, 8, read), TPinLine::Read) << line;
        EXPECT_EQ(read.Text(), pin) << line;
    }
}

TEST(Console, LineLongerThanAPinIsRefusedWithoutReadingOn)
{
    struct LineCase {
        std::string line;
        int maxLen;
        TPinLine result;
    };
    const std::string big(4096, '7');
    // The limit counts characters: "ПІН1" is 4 characters in 7 bytes and is read. With limit 0 the
    // cap is 4096 characters, so 4096 pass and 4097 are too long. Seventeen 0x80 bytes exceed 4
    // bytes for each of the 4 allowed characters.
    const LineCase cases[] = {
        {"1234\r\n", 4, TPinLine::Read},         {"12345\n", 4, TPinLine::TooLong},
        {"ПІН1\n", 4, TPinLine::Read},           {"ПІН12\n", 4, TPinLine::TooLong},
        {big + "\r\n", 0, TPinLine::Read},       {big + "7\n", 0, TPinLine::TooLong},
        {big + big + big, 0, TPinLine::TooLong}, {std::string(17, '\x80') + "\n", 4, TPinLine::TooLong},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line.size());
        // The trailing "after" is never part of the expected result, since reading stops at the
        // line end or at the limit.
        TInput input(c.line + "after");
        TPin pin;
        EXPECT_EQ(ReadPinLine(input.fd, c.maxLen, pin), c.result);
        // Whatever the outcome, the PIN holds at most four bytes per allowed character plus one:
        // 17 for limit 4, or 4097 when unlimited.
        EXPECT_LE(pin.Text().size(), (c.maxLen > 0 ? 4u * c.maxLen : 4096u) + 1);
    }
}

TEST(Console, ShowsCrLfAsNewline)
{
    // Only CR LF pairs become LF. A lone CR and an LF followed by CR pass through unchanged.
    EXPECT_EQ(ConsoleText("Код\r\nрядок\r\n"), "Код\nрядок\n");
    EXPECT_EQ(ConsoleText("a\rb\n\r"), "a\rb\n\r");
}
}  // namespace
