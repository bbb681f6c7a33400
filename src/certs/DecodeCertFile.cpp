// SPDX-License-Identifier: Apache-2.0
#include "certs/DecodeCertFile.h"

#include "certs/Base64Parser.h"
#include "der/DerCodec.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kCertificateBegin = "-----BEGIN CERTIFICATE";
constexpr std::uint8_t kSequenceTag = 0x30;

// As the PEM parser reads lines: any control byte but TAB ends one.
bool EndsLine(std::uint8_t byte)
{
    return byte < 0x20 && byte != '\t';
}

// Where the first line that begins a block labelled CERTIFICATE starts (closing dashes and
// trailing blanks as the parser allows them); data.size() when there is none.
std::size_t CertificateBlockStart(const TBytes& data)
{
    const auto begin = data.begin(), end = data.end();
    for (auto at = begin; (at = std::search(at, end, kCertificateBegin.begin(), kCertificateBegin.end())) != end;
         ++at) {
        if (at != begin && !EndsLine(at[-1]))
            continue;
        auto rest = at + static_cast<std::ptrdiff_t>(kCertificateBegin.size());
        while (rest != end && *rest == '-')
            ++rest;
        while (rest != end && (*rest == ' ' || *rest == '\t'))
            ++rest;
        if (rest == end || EndsLine(*rest))
            return static_cast<std::size_t>(at - begin);
    }
    return data.size();
}

}  // namespace

TBytes DecodeCertFile(const TBytes& data)
{
    // DER begins with a SEQUENCE; text may carry lines of its own before the certificate, as
    // "Bag Attributes" and subject lines, or a private key block.
    const bool pemText = data.size() >= 8 && data[0] == '-';
    if (data.empty() || data[0] == kSequenceTag)
        return data;
    std::size_t start = CertificateBlockStart(data);
    if (start == data.size()) {
        if (!pemText)
            return data;
        // Without a certificate block, the first block counts whatever its label.
        start = 0;
    }
    TBase64Parser parser;
    const auto size = std::min<std::size_t>(data.size() - start, std::numeric_limits<std::int32_t>::max());
    parser.ParseData(data.data() + start, static_cast<std::int32_t>(size));
    return parser.Count() > 0 ? std::move(parser.items.front()) : TBytes();
}

TBytes CertificateElement(const TBytes& der)
{
    int pos = -1, len = 0;
    if (DerLocate(der, "S", pos, len) != DER_OK || pos < 0 || static_cast<std::size_t>(pos) + len > der.size())
        return der;
    return TBytes(der.begin(), der.begin() + pos + len);
}
