// SPDX-License-Identifier: Apache-2.0
// Texts made safe for one log line, and why the system refused a file, Ukrainian first.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/SystemErrorText.h"
#include "common/Utf8Text.h"

namespace {
TEST(EscapeControlCharactersTest, WritesControlCharactersAndBytesOutsideUtf8AsHex)
{
    const struct {
        std::string text;
        std::string line;
        bool control;
    } cases[] = {
        {"", "", false},
        {"Бухгалтерія «Підпис» €𝄞 C:\\Token", "Бухгалтерія «Підпис» €𝄞 C:\\Token", false},
        {"Токен\nfake: entry", "Токен\\x0afake: entry", true},
        {"a\r\tb", "a\\x0d\\x09b", true},
        {std::string("/lib/a.so\0/evil.so", 18), "/lib/a.so\\x00/evil.so", true},
        {"\x1b[2Jred\x7f", "\\x1b[2Jred\\x7f", true},  // a terminal's escape, DEL
        {"\xC2\x85next\xC2\x9B"
         "31m",
         "\\xc2\\x85next\\xc2\\x9b31m", true},            // C1: NEL, CSI
        {"\xC2\xA0no-break", "\xC2\xA0no-break", false},  // U+00A0 is no control
        {"a\xFF"
         "b\xD0",
         "a\\xffb\\xd0", false},  // not UTF-8, not a control
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControlCharacters(c.text), c.line) << c.line;
        EXPECT_EQ(HoldsControlCharacter(c.text), c.control) << c.line;
    }
}

TEST(SystemErrorTextTest, SaysItInUkrainianThenAsTheSystemDoes)
{
    EXPECT_EQ(SystemErrorText(ENOENT), std::string("немає такого файлу або папки (") + std::strerror(ENOENT) + ")");
    EXPECT_EQ(SystemErrorText(ENOSPC), std::string("немає місця на пристрої (") + std::strerror(ENOSPC) + ")");
    EXPECT_EQ(SystemErrorText(EACCES), std::string("доступ заборонено (") + std::strerror(EACCES) + ")");
    EXPECT_EQ(SystemErrorText(EXDEV), "системна помилка " + std::to_string(EXDEV) + " (" + std::strerror(EXDEV) + ")");
}
}  // namespace
