#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <unistd.h>

#include "ui/console/ConsolePasswordDlg.h"
#include "ui/console/ConsoleView.h"

namespace {
// A pipe holding input, its writing end closed: what follows the input is end of input.
class TInput {
public:
    explicit TInput(const std::string& bytes)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe");
        fd = fds[0];
        if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("write");
        close(fds[1]);
    }
    ~TInput() { close(fd); }
    TInput(const TInput&) = delete;
    TInput& operator=(const TInput&) = delete;
    int fd;
};

struct KeysCase {
    std::string typed;
    int maxLen;
    bool confirmed;
    std::string pin;
};

class PinKeysTest : public ::testing::TestWithParam<KeysCase> {};

TEST_P(PinKeysTest, EditsLikeTheDialogsField)
{
    TInput input(GetParam().typed);
    std::string pin;
    EXPECT_EQ(ReadPinKeys(input.fd, GetParam().maxLen, pin), GetParam().confirmed);
    if (GetParam().confirmed) {
        EXPECT_EQ(pin, GetParam().pin);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Console, PinKeysTest,
    ::testing::Values(KeysCase{"1234\r", 0, true, "1234"}, KeysCase{"1234\n", 8, true, "1234"},
                      KeysCase{"12345\r", 4, true, "1234"}, KeysCase{"12345\x7f" "6\r", 4, true, "1236"},
                      KeysCase{"123\x7f\x08" "9\r", 0, true, "19"}, KeysCase{"ПІН\x7f\r", 0, true, "ПІ"},
                      KeysCase{"ПІН-код\r", 3, true, "ПІН"}, KeysCase{"12\x01\x1b" "3\r", 0, true, "123"},
                      KeysCase{"\r", 4, true, ""}, KeysCase{"12\x03" "34\r", 0, false, ""},
                      KeysCase{"12\x04", 0, false, ""}, KeysCase{"1234", 0, false, ""}));

TEST(Console, ReadsOneLineAtATimeAndLeavesTheRestForTheNextAsk)
{
    TInput input("9999\r\n\n1234\nlast");
    for (const char* expected : {"9999", "", "1234", "last"}) {
        std::string pin;
        EXPECT_TRUE(ReadPinLine(input.fd, pin));
        EXPECT_EQ(pin, expected);
    }
    std::string pin;
    EXPECT_FALSE(ReadPinLine(input.fd, pin));
}

TEST(Console, ShowsCrLfAsNewline)
{
    EXPECT_EQ(ConsoleText("Код\r\nрядок\r\n"), "Код\nрядок\n");
    EXPECT_EQ(ConsoleText("a\rb\n\r"), "a\rb\n\r");
}
}
