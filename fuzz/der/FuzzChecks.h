// SPDX-License-Identifier: Apache-2.0
#pragma once
// What every walk must keep, whatever the input: selections inside the data, values the size
// that was reported, copies inside their destination (the sanitizers watch the memory).
#include <cstdlib>
#include <string_view>
#include <vector>

#include "der/DerCodec.h"

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

inline void CheckPath(const TBytes& data, std::string_view path)
{
    int pos = -1;
    int len = 0;
    const int located = DerLocate(data, path, pos, len);
    if ((located == DER_OK || located == DER_SEGMENTED) && pos >= 0)
        Require(len >= 0 && pos + len <= static_cast<int>(data.size()));

    // Destinations of exactly the size a value may take; a path ending in J stores a position.
    const bool endsInJ = !path.empty() && path.back() == 'J';
    const auto destination = [endsInJ](int size) {
        return std::vector<std::uint8_t>(endsInJ ? 4 : static_cast<std::size_t>(size));
    };
    int size = 0;
    if (DerGetSize(data, path, size) == DER_OK) {
        Require(size >= 0);
        std::vector<std::uint8_t> dest = destination(size);
        int delivered = 0;
        if (DerGetValue(data, path, dest.data(), delivered, 0) == DER_OK)
            Require(delivered == size);
        Require(DerGetBytes(data, path).size() == static_cast<std::size_t>(size));
    }
    std::vector<std::uint8_t> first = destination(1);
    int one = 0;
    const int capped = DerGetValue(data, path, first.data(), one, 1);
    if (!endsInJ && (capped == DER_OK || capped == DER_TRUNCATED))
        Require(one <= 1);

    double dateTime = 0;
    static_cast<void>(DerGetTime(data, path, dateTime));  // any answer will do: only memory is checked
}
