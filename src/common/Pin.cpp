// SPDX-License-Identifier: Apache-2.0
#include "common/Pin.h"

#include <algorithm>
#include <span>

#include "common/Wipe.h"

namespace {
// Room for a usual PIN from the start, so that typing one never moves it.
constexpr std::size_t FirstCapacity = 64;
}

void TPin::Append(std::string_view bytes)
{
    if (bytes.size() > capacity - size) {
        const std::size_t grown = std::max({size + bytes.size(), 2 * capacity, FirstCapacity});
        auto larger = std::make_unique<char[]>(grown);
        std::copy_n(buffer.get(), size, larger.get());
        SecureWipe(std::span<char>(buffer.get(), capacity));
        buffer = std::move(larger);
        capacity = grown;
    }
    std::copy(bytes.begin(), bytes.end(), buffer.get() + size);
    size += bytes.size();
}

void TPin::DropLast() noexcept
{
    if (size == 0)
        return;
    --size;
    SecureWipe(std::span<char>(buffer.get() + size, 1));
}

void TPin::Clear() noexcept
{
    SecureWipe(std::span<char>(buffer.get(), capacity));
    size = 0;
}
