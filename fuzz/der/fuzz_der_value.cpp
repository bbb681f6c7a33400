// SPDX-License-Identifier: Apache-2.0
// Any data under the program's own certificate paths, and any text as a time.
#include <cstddef>
#include <cstdint>

#include "FuzzChecks.h"
#include "der/CertPaths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    const TBytes data(input, input + size);
    for (const std::string_view path : {certpath::kIssuer, certpath::kSubject, certpath::kNotAfter,
                                        certpath::kSubjectPublicKey, certpath::kKeyUsage, certpath::kSubjectKeyId})
        CheckPath(data, path);

    const std::size_t textLength = size < 100 ? size : 100;
    TBytes time{0x18, static_cast<std::uint8_t>(textLength)};
    time.insert(time.end(), input, input + textLength);
    double dateTime = 0;
    static_cast<void>(DerGetTime(time, "T", dateTime));  // any answer will do: only memory is checked
    return 0;
}
