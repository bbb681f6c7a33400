// SPDX-License-Identifier: Apache-2.0
#include "app/CertArchive.h"

#include <ctime>
#include <optional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "app/RunText.h"
#include "app/StateFiles.h"

namespace {
constexpr const char* kCopyEnd = ".der";
constexpr const char* kMarkEnd = ".lost";
constexpr std::size_t kLabelBytes = 64;

// Length of the UTF-8 sequence starting at text[i], 0 when it is not one.
std::size_t Utf8Length(const std::string& text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// text with every byte that is not safe in a file name on any platform replaced by "_":
// letters, digits, "-", "." and whole UTF-8 characters stay; cut to about limit bytes.
std::string SafeName(const std::string& text, std::size_t limit)
{
    std::string safe;
    for (std::size_t i = 0; i < text.size() && safe.size() < limit;) {
        const char c = text[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.') {
            safe += c;
            ++i;
        } else if (const std::size_t length = Utf8Length(text, i)) {
            safe.append(text, i, length);
            i += length;
        } else {
            safe += '_';
            ++i;
        }
    }
    return safe.empty() || safe.front() == '.' ? "_" + safe : safe;
}

std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

TBytes Bytes(const std::string& text)
{
    return TBytes(text.begin(), text.end());
}

std::string Stem(const std::string& name, const char* end)
{
    return name.substr(0, name.size() - std::char_traits<char>::length(end));
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TBytes FromHexText(const std::string& hex)
{
    TBytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Hexadecimal digits of bytes, none for none.
std::string Hex(const TBytes& bytes)
{
    return bytes.empty() ? std::string() : HexText(bytes);
}

// The mark's lines: "serial <hex>", "id <hex>", "label <hex>".
std::string MarkText(const std::string& serial, const TKeptCertificate& certificate)
{
    return "serial " + Hex(Bytes(serial)) + "\nid " + Hex(certificate.id) + "\nlabel " + Hex(Bytes(certificate.label)) +
           "\n";
}

// The field word of a mark's text, hex-decoded; none when absent.
std::optional<TBytes> MarkField(const std::string& text, const std::string& word)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with(word + " "))
            return FromHexText(line.substr(word.size() + 1));
    return std::nullopt;
}

char Separator()
{
    return static_cast<char>(std::filesystem::path::preferred_separator);
}
}

TCertArchive::TCertArchive(std::string folder, std::string serial) : folder(std::move(folder)), serial(std::move(serial)) {}

std::string TCertArchive::Keep(const TKeptCertificate& certificate)
{
    if (folder.empty())
        throw std::runtime_error("Не вдалося визначити папку для копій сертифікатів (не задано HOME)");
    const std::string stem = SafeName(serial, kLabelBytes) + "_" + SafeName(certificate.label, kLabelBytes) + "_" + Now();
    // Two copies within one second get a number.
    for (int n = 1;; ++n) {
        std::string name = stem;
        if (n > 1)
            name.append("_").append(std::to_string(n));
        name += kCopyEnd;
        if (CreateNewFile(folder, name, certificate.value))
            return folder + Separator() + name;
    }
}

void TCertArchive::MarkNotPutBack(const std::string& name, const TKeptCertificate& certificate)
{
    const std::string file = name.substr(name.find_last_of(Separator()) + 1);
    if (!CreateNewFile(folder, Stem(file, kCopyEnd) + kMarkEnd, Bytes(MarkText(serial, certificate))))
        throw std::runtime_error("Позначку вже створено: " + name);
}

std::vector<TLostCertificate> TCertArchive::NotPutBack() const
{
    std::vector<TLostCertificate> lost;
    std::error_code error;
    if (folder.empty())
        return lost;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder), error)) {
        const std::u8string u8name = entry.path().filename().u8string();
        const std::string file(u8name.begin(), u8name.end());
        if (!file.ends_with(kMarkEnd))
            continue;
        const std::string mark = ReadText(entry.path());
        if (MarkField(mark, "serial") != Bytes(serial))
            continue;
        const std::string copy = Stem(file, kMarkEnd) + kCopyEnd;
        const std::string value = ReadText(PathOf(folder) / PathOf(copy));
        if (value.empty())
            continue;
        const TBytes label = MarkField(mark, "label").value_or(TBytes{});
        lost.push_back({folder + Separator() + copy,
                        {Bytes(value), MarkField(mark, "id").value_or(TBytes{}), std::string(label.begin(), label.end())}});
    }
    return lost;
}

void TCertArchive::ClearMark(const TLostCertificate& lost) const
{
    std::error_code error;
    std::filesystem::remove(PathOf(Stem(lost.name, kCopyEnd) + kMarkEnd), error);
}
