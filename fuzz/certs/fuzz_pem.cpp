// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes to the PEM parser and to the file decoder.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "certs/Base64Parser.h"
#include "certs/DecodeCertFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return 0;
    TBase64Parser parser;
    parser.ParseData(data, static_cast<std::int32_t>(size));
    const auto count = static_cast<std::size_t>(parser.Count());
    if (parser.items.size() != count || parser.names.size() != count || parser.algs.size() != count)
        __builtin_trap();

    const TBytes contents(data, data + size);
    const TBytes der = DecodeCertFile(contents);
    // A decoded block never holds more than three bytes for every four input bytes.
    if (der != contents && der.size() > size / 4 * 3)
        __builtin_trap();
    return 0;
}
