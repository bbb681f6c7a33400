// SPDX-License-Identifier: Apache-2.0
// Where a request too wide for one line goes on to a second.
#include <gtest/gtest.h>

#include <string>

#include "common/PromptLines.h"

namespace {
TEST(PromptLinesTest, TheNameInQuotesOrTheLastWordGoesOnALineOfItsOwn)
{
    const struct {
        std::string prompt;
        std::string first;
        std::string second;
    } cases[] = {
        {"Введіть ПІН-код токена «Іваненко О.П.»:", "Введіть ПІН-код токена", "«Іваненко О.П.»:"},
        // The first «: a label may hold quotes of its own.
        {"Введіть ПІН-код токена «ТОВ «Кредо»»:", "Введіть ПІН-код токена", "«ТОВ «Кредо»»:"},
        {"Введіть ПІН-код токена із серійним номером 0A1B2C3D4E5F6071:", "Введіть ПІН-код токена із серійним номером",
         "0A1B2C3D4E5F6071:"},
        // Nothing before the name: before its last word; no space at all: one line as it is.
        {"«Іваненко О.П.»:", "«Іваненко", "О.П.»:"},
        {"«ШШШШШШШШ»:", "«ШШШШШШШШ»:", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const TPromptLines lines = PromptLines(c.prompt);
        EXPECT_EQ(lines.first, c.first) << c.prompt;
        EXPECT_EQ(lines.second, c.second) << c.prompt;
    }
}
}  // namespace
