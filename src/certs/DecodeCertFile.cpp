#include "certs/Base64Parser.h"
#include "certs/CertFolder.h"

#include <algorithm>
#include <limits>
#include <utility>

TBytes DecodeCertFile(const TBytes& data)
{
    if (data.size() < 8 || data[0] != '-')
        return data;
    // Only the first block counts, whatever its label.
    TBase64Parser parser;
    const auto size = std::min<std::size_t>(data.size(), std::numeric_limits<std::int32_t>::max());
    parser.ParseData(data.data(), static_cast<std::int32_t>(size));
    return parser.Count() > 0 ? std::move(parser.items.front()) : TBytes();
}
