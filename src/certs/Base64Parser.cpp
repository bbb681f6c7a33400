#include "certs/Base64Parser.h"

#include <string_view>

namespace {

constexpr std::uint8_t kTab = 0x09, kLf = 0x0A, kCr = 0x0D;
constexpr std::string_view kBeginMark = "-----BEGIN ";
constexpr std::string_view kEndMark = "-----END ";

// The pad symbol joins the arithmetic with all 32 bits set when it stands in the first or
// second place of a group; alphabet values never reach it.
constexpr std::uint32_t kPad = 0xFFFFFFFFu;
constexpr std::uint32_t kSkipped = 0xFFFFFFFEu;

std::uint32_t SymbolValue(char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return static_cast<std::uint32_t>(ch - 'A');
    if (ch >= 'a' && ch <= 'z')
        return static_cast<std::uint32_t>(ch - 'a' + 26);
    if (ch >= '0' && ch <= '9')
        return static_cast<std::uint32_t>(ch - '0' + 52);
    switch (ch) {
    case '+': return 62;
    case '/': return 63;
    case '=': return kPad;
    default: return kSkipped;
    }
}

} // namespace

TBytes Base64Decode(const std::string& line)
{
    TBytes out;
    out.reserve(line.size() / 4 * 3);
    std::uint32_t group[4];
    int filled = 0;
    for (char ch : line) {
        const std::uint32_t v = SymbolValue(ch);
        if (v == kSkipped)
            continue;
        group[filled++] = v;
        if (filled < 4)
            continue;
        filled = 0;
        const auto [a, b, c, d] = group;
        out.push_back(static_cast<std::uint8_t>((a << 2) | (b >> 4)));
        if (c == kPad)
            break;
        out.push_back(static_cast<std::uint8_t>((b << 4) | (c >> 2)));
        if (d == kPad)
            break;
        out.push_back(static_cast<std::uint8_t>((c << 6) | d));
    }
    return out;
}

void TBase64Parser::ReadLine(const std::uint8_t* buf, std::int32_t size, std::string& line, std::int32_t& pos)
{
    line.clear();
    if (pos < 0)
        return;
    if (pos >= size) {
        pos = -1;
        return;
    }
    while (pos < size && (buf[pos] == kTab || buf[pos] >= 0x20)) {
        line.push_back(buf[pos] == kTab ? ' ' : static_cast<char>(buf[pos]));
        ++pos;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    if (pos >= size)
        return;
    const std::uint8_t lineBreak = buf[pos++];
    // CR LF and LF CR are one line break each; any other control byte stands alone.
    if (pos < size && ((lineBreak == kCr && buf[pos] == kLf) || (lineBreak == kLf && buf[pos] == kCr)))
        ++pos;
}

bool TBase64Parser::ParseData(const std::uint8_t* buf, std::int32_t size)
{
    FCount = 0;
    items.clear();
    names.clear();
    algs.clear();

    std::string line;
    std::int32_t pos = 0;
    ReadLine(buf, size, line, pos);
    while (pos >= 0) {
        if (line.starts_with(kBeginMark)) {
            std::string label = line.substr(kBeginMark.size());
            label.erase(label.find_last_not_of('-') + 1);
            AddBlock(label);
            line.clear();
        }
        if (line.starts_with(kEndMark))
            line.clear();
        if (!line.empty()) {
            if (FCount == 0)
                AddBlock(std::string());
            if (line.find(':') != std::string::npos)
                AddHeader(line);
            else
                AddData(line);
        }
        ReadLine(buf, size, line, pos);
    }
    return true;
}

void TBase64Parser::AddBlock(const std::string& label)
{
    ++FCount;
    items.resize(FCount);
    names.resize(FCount);
    algs.resize(FCount);
    names.back() = label;
}

void TBase64Parser::AddHeader(const std::string& line)
{
    algs.back() += line;
    algs.back() += ';';
}

void TBase64Parser::AddData(const std::string& line)
{
    const TBytes bytes = Base64Decode(line);
    items.back().insert(items.back().end(), bytes.begin(), bytes.end());
}
