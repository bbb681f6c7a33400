// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "common/Pin.h"

namespace {
// The PIN travels by reference only: a copy would be one more place to wipe.
static_assert(!std::is_copy_constructible_v<TPin> && !std::is_copy_assignable_v<TPin>);
static_assert(!std::is_move_constructible_v<TPin> && !std::is_move_assignable_v<TPin>);
static_assert(!std::is_convertible_v<TPin, std::string> && !std::is_convertible_v<TPin, std::string_view>);

bool AllZero(const char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (bytes[i] != '\0')
            return false;
    return true;
}

TEST(Pin, ClearOverwritesTheBytesWhereTheyLay)
{
    TPin pin("1234пін");
    const std::string_view before = pin.Text();
    pin.Clear();
    EXPECT_TRUE(pin.Empty());
    EXPECT_TRUE(AllZero(before.data(), before.size()));
}

TEST(Pin, DropLastOverwritesTheDroppedByte)
{
    TPin pin("12345");
    const char* bytes = pin.Text().data();
    pin.DropLast();
    pin.DropLast();
    EXPECT_EQ(pin.Text(), "123");
    EXPECT_TRUE(AllZero(bytes + 3, 2));
    TPin empty;
    empty.DropLast();
    EXPECT_TRUE(empty.Empty());
}

// A PIN typed key by key outgrows its first buffer many times over: each step keeps the bytes in
// order, and the entry can be cleared and typed again.
TEST(Pin, GrowsByteByByteAndStartsAgainAfterClear)
{
    std::string expected;
    TPin pin;
    for (int i = 0; i < 5000; ++i) {
        const char c = static_cast<char>('0' + i % 10);
        pin.Append(c);
        expected.push_back(c);
    }
    EXPECT_EQ(pin.Text(), expected);
    pin.Clear();
    pin.Append("ПІН");
    pin.Append(std::string_view("-код"));
    EXPECT_EQ(pin.Text(), "ПІН-код");
}
}  // namespace
