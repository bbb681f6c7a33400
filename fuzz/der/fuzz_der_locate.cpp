// SPDX-License-Identifier: Apache-2.0
// Any path over any data: the first byte gives the path's length, the path follows, the rest
// is the data.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t pathLength = input[0] < size - 1 ? input[0] : size - 1;
    const std::string_view path(reinterpret_cast<const char*>(input + 1), pathLength);
    const TBytes data(input + 1 + pathLength, input + size);
    CheckPath(data, path);
    return 0;
}
