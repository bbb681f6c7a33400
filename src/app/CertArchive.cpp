// SPDX-License-Identifier: Apache-2.0
#include "app/CertArchive.h"

#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "app/FileErrorText.h"
#include "app/RunText.h"
#include "host/StateFiles.h"
#include "token/TokenFieldText.h"

namespace {
constexpr const char* kCopyEnd = ".der";
constexpr const char* kMarkEnd = ".lost";
constexpr std::size_t kLabelBytes = 64;
// Longer files at those names are not the program's.
constexpr std::size_t kMarkBytes = 4096;
constexpr std::size_t kCopyBytes = 1 << 20;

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

// The value of hex digits; none when hex holds anything else or an odd count.
std::optional<TBytes> FromHexText(const std::string& hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    TBytes bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        for (const char c : hex.substr(i, 2)) {
            const auto digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'              ? c - 'a' + 10
                : c >= 'A' && c <= 'F'              ? c - 'A' + 10
                                                    : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// Hexadecimal digits of bytes, none for none.
std::string Hex(const TBytes& bytes)
{
    return bytes.empty() ? std::string() : HexText(bytes);
}

std::string Text(const TBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The mark's lines, each a word and its value in hex.
std::string MarkText(const TTokenIdentity& token, const TKeptCertificate& certificate)
{
    return "manufacturer " + Hex(Bytes(token.manufacturer)) + "\nmodel " + Hex(Bytes(token.model)) + "\nserial " +
        Hex(Bytes(token.serial)) + "\nid " + Hex(certificate.id) + "\nlabel " + Hex(Bytes(certificate.label)) + "\n";
}

// A mark's fields by word; none when the text is not a whole mark. A mark of the previous
// version names the token by its serial number alone: it lacks manufacturer and model.
std::optional<std::map<std::string, TBytes>> MarkFields(const std::string& text)
{
    static const std::set<std::string> words{"manufacturer", "model", "serial", "id", "label"};
    if (text.empty() || !text.ends_with('\n'))
        return std::nullopt;
    std::map<std::string, TBytes> fields;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            return std::nullopt;
        const std::string word = line.substr(0, space);
        std::optional<TBytes> value = FromHexText(line.substr(space + 1));
        if (!words.contains(word) || !value || !fields.emplace(word, std::move(*value)).second)
            return std::nullopt;
    }
    if (!fields.contains("serial") || !fields.contains("id") || !fields.contains("label") ||
        fields.contains("manufacturer") != fields.contains("model"))
        return std::nullopt;
    return fields;
}

// Whether a mark's fields name the token: its make too, where the mark names one. The serial
// number is trimmed again: earlier versions kept blanks and control characters in front of it.
bool NamesToken(const std::map<std::string, TBytes>& fields, const TTokenIdentity& token)
{
    if (TrimControlsAndBlanks(Text(fields.at("serial"))) != token.serial)
        return false;
    return !fields.contains("manufacturer") ||
        (Text(fields.at("manufacturer")) == token.manufacturer && Text(fields.at("model")) == token.model);
}

char Separator()
{
    return static_cast<char>(std::filesystem::path::preferred_separator);
}
}  // namespace

TCertArchive::TCertArchive(std::string folder, TTokenIdentity token)
    : FFolder(std::move(folder)), FToken(std::move(token))
{
}

std::optional<THostFileError> TCertArchive::Problem() const
{
    if (FFolder.empty())
        return THostFileError(TFileAction::FindStateFolder, FFolder, TFileFault::NoPlace);
    return StateFolderFault(FFolder);
}

std::string TCertArchive::Keep(const TKeptCertificate& certificate)
{
    // The write that keeps the copy tells why it could not in its own message.
    try {
        return KeepCopy(certificate);
    } catch (const THostFileError& error) {
        throw std::runtime_error(FileErrorText(error));
    }
}

std::string TCertArchive::KeepCopy(const TKeptCertificate& certificate)
{
    if (std::optional<THostFileError> problem = Problem())
        throw *problem;
    const std::string stem =
        SafeName(FToken.serial, kLabelBytes) + "_" + SafeName(certificate.label, kLabelBytes) + "_" + Now();
    // Two copies within one second get a number.
    for (int n = 1;; ++n) {
        std::string name = stem;
        if (n > 1)
            name.append("_").append(std::to_string(n));
        name += kCopyEnd;
        if (CreateNewFile(FFolder, name, certificate.value))
            return FFolder + Separator() + name;
    }
}

void TCertArchive::MarkNotPutBack(const std::string& name, const TKeptCertificate& certificate)
{
    const std::string file = name.substr(name.find_last_of(Separator()) + 1);
    if (!CreateNewFile(FFolder, Stem(file, kCopyEnd) + kMarkEnd, Bytes(MarkText(FToken, certificate))))
        throw THostFileError(TFileAction::CreateMark, name, TFileFault::Exists);
}

TMarkScan TCertArchive::NotPutBack() const
{
    TMarkScan scan;
    if (FFolder.empty())
        return scan;
    for (const std::string& file : StateFileNames(FFolder, kMarkEnd)) {
        const std::string markPath = FFolder + Separator() + file;
        const std::optional<TBytes> mark = ReadStateFile(FFolder, file, kMarkBytes);
        if (!mark)
            continue;
        const std::optional<std::map<std::string, TBytes>> fields =
            mark->size() <= kMarkBytes ? MarkFields(Text(*mark)) : std::nullopt;
        if (!fields) {
            scan.unreadable.push_back({markPath, "це не позначка програми або її пошкоджено"});
            continue;
        }
        if (!NamesToken(*fields, FToken))
            continue;
        const std::string copy = Stem(file, kMarkEnd) + kCopyEnd;
        const std::optional<TBytes> value = ReadStateFile(FFolder, copy, kCopyBytes);
        if (!value || value->empty() || value->size() > kCopyBytes) {
            scan.unreadable.push_back({markPath, "немає копії сертифіката " + FFolder + Separator() + copy});
            continue;
        }
        TLostCertificate lost{FFolder + Separator() + copy, {*value, fields->at("id"), Text(fields->at("label"))}};
        (FToken.serial.empty() ? scan.unsure : scan.lost).push_back(std::move(lost));
    }
    return scan;
}

void TCertArchive::ClearMark(const TLostCertificate& lost) const
{
    const std::string copy = lost.name.substr(lost.name.find_last_of(Separator()) + 1);
    RemoveStateFile(FFolder, Stem(copy, kCopyEnd) + kMarkEnd);
}
