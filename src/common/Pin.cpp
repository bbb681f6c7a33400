// SPDX-License-Identifier: Apache-2.0
#include "common/Pin.h"

#include <algorithm>
#include <span>

#include "common/Wipe.h"

namespace {
// Room for a usual PIN from the start, so that typing one never moves it.
constexpr std::size_t FirstCapacity = 64;
}  // namespace

void TPin::Append(std::string_view bytes)
{
    // The free room FCapacity - FSize never underflows, since FSize never exceeds FCapacity.
    if (bytes.size() > FCapacity - FSize) {
        // Growth at least doubles and starts at 64: appending 3 bytes to an empty PIN allocates
        // max(3, 0, 64) = 64 bytes.
        const std::size_t grown = std::max({FSize + bytes.size(), 2 * FCapacity, FirstCapacity});
        auto larger = std::make_unique<char[]>(grown);
        std::copy_n(FBuffer.get(), FSize, larger.get());
        // The old copy is wiped before the move below frees its buffer.
        SecureWipe(std::span<char>(FBuffer.get(), FCapacity));
        FBuffer = std::move(larger);
        FCapacity = grown;
    }
    std::copy(bytes.begin(), bytes.end(), FBuffer.get() + FSize);
    FSize += bytes.size();
}

void TPin::DropLast() noexcept
{
    if (FSize == 0)
        return;
    --FSize;
    SecureWipe(std::span<char>(FBuffer.get() + FSize, 1));
}

void TPin::Clear() noexcept
{
    // Wipes the whole capacity, not only FSize bytes; with no buffer yet the span is empty and
    // nothing is written.
    SecureWipe(std::span<char>(FBuffer.get(), FCapacity));
    FSize = 0;
}
