// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <memory>
#include <string_view>

// A PIN as the user gave it, in UTF-8. There is only ever the one: it cannot be copied or moved,
// and its bytes are overwritten when it is cleared, when it outgrows its buffer and when it goes.
// It has no text form of its own, so it cannot end up in a message.
class TPin {
public:
    TPin() = default;
    explicit TPin(std::string_view text) { Append(text); }
    ~TPin() { Clear(); }
    TPin(const TPin&) = delete;
    TPin& operator=(const TPin&) = delete;

    std::string_view Text() const { return {FBuffer.get(), FSize}; }
    bool Empty() const { return FSize == 0; }
    void Append(std::string_view bytes);
    void Append(char c) { Append(std::string_view(&c, 1)); }
    // Drops the last byte, if any.
    void DropLast() noexcept;
    // Overwrites the bytes in place; the buffer stays for the next entry.
    void Clear() noexcept;

private:
    std::unique_ptr<char[]> FBuffer;
    std::size_t FSize = 0;
    std::size_t FCapacity = 0;
};
