// SPDX-License-Identifier: Apache-2.0
#include "certs/Base64Parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr std::uint8_t kTab = 0x09, kLf = 0x0A, kCr = 0x0D;
constexpr std::string_view kBeginMark = "-----BEGIN ";
constexpr std::string_view kEndMark = "-----END ";

// The pad symbol joins the arithmetic with all 32 bits set when it stands in the first or
// second place of a group; alphabet values never reach it.
constexpr std::uint32_t kPad = 0xFFFFFFFFu;
constexpr std::uint32_t kSkipped = 0xFFFFFFFEu;

constexpr std::array<std::uint32_t, 256> MakeSymbolValues()
{
    std::array<std::uint32_t, 256> values{};
    values.fill(kSkipped);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint32_t v = 0; v < alphabet.size(); ++v)
        values[static_cast<std::uint8_t>(alphabet[v])] = v;
    values['='] = kPad;
    return values;
}

constexpr std::array<std::uint32_t, 256> kSymbolValues = MakeSymbolValues();

// Decodes groups of four alphabet symbols, the common case, from p on into next; stops before
// the first group that holds anything else. Returns the end of the bytes written.
std::uint8_t* DecodePlainGroups(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t* next)
{
    const std::uint8_t* in = p;
    while (end - in >= 4) {
        const std::uint32_t a = kSymbolValues[in[0]], b = kSymbolValues[in[1]], c = kSymbolValues[in[2]],
                            d = kSymbolValues[in[3]];
        if ((a | b | c | d) >= 64)
            break;
        const std::uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        next[0] = static_cast<std::uint8_t>(bits >> 16);
        next[1] = static_cast<std::uint8_t>(bits >> 8);
        next[2] = static_cast<std::uint8_t>(bits);
        next += 3;
        in += 4;
    }
    p = in;
    return next;
}

// Appends the bytes of one line to out, which grows as a whole rather than by a new array a line.
void AppendBase64(std::string_view line, TBytes& out)
{
    const std::size_t start = out.size();
    out.resize(start + line.size() / 4 * 3);
    std::uint8_t* next = out.data() + start;
    const auto* p = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto* const end = p + line.size();

    std::uint32_t group[4];
    int filled = 0;
    while (true) {
        if (filled == 0)
            next = DecodePlainGroups(p, end, next);
        if (p == end)
            break;
        const std::uint32_t v = kSymbolValues[*p++];
        if (v == kSkipped)
            continue;
        group[filled++] = v;
        if (filled < 4)
            continue;
        filled = 0;
        const auto [a, b, c, d] = group;
        *next++ = static_cast<std::uint8_t>((a << 2) | (b >> 4));
        if (c == kPad)
            break;
        *next++ = static_cast<std::uint8_t>((b << 4) | (c >> 2));
        if (d == kPad)
            break;
        *next++ = static_cast<std::uint8_t>((c << 6) | d);
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
}

// True when one of the eight bytes at p is below 0x20 (a line break, or a TAB), tested at once.
bool HoldsControlByte(const std::uint8_t* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    constexpr std::uint64_t kEachByte = 0x0101010101010101u, kHighBits = 0x8080808080808080u;
    return ((word - kEachByte * 0x20) & ~word & kHighBits) != 0;
}

}  // namespace

TBytes Base64Decode(const std::string& line)
{
    TBytes out;
    AppendBase64(line, out);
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
    const std::int32_t start = pos;
    while (true) {
        while (size - pos >= 8 && !HoldsControlByte(buf + pos))
            pos += 8;
        if (pos >= size || (buf[pos] < 0x20 && buf[pos] != kTab))
            break;
        ++pos;
    }
    // Trailing blanks, TABs among them, never reach the line.
    std::int32_t end = pos;
    while (end > start && (buf[end - 1] == ' ' || buf[end - 1] == kTab))
        --end;
    line.assign(reinterpret_cast<const char*>(buf + start), static_cast<std::size_t>(end - start));
    if (line.find(static_cast<char>(kTab)) != std::string::npos)
        std::replace(line.begin(), line.end(), static_cast<char>(kTab), ' ');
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
    AppendBase64(line, items.back());
}
