// SPDX-License-Identifier: Apache-2.0
#include "app/PinList.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "common/Pin.h"

// number names the line in faults, so the PIN itself is never shown; the line owns its PIN.
struct TPinList::TLine {
    int number = 0;
    std::string token;  // a serial number or a PKCS#11 URI
    std::unique_ptr<TPin> pin;
};

namespace {
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsTrailing(char c)
{
    return IsBlank(c) || c == '\r';
}

std::string LineFault(const std::string& path, int number, const std::string& what)
{
    return "Файл ПІН-кодів «" + path + "», рядок " + std::to_string(number) + ": " + what;
}
}  // namespace

TPinList::TPinList(const std::string& path) : FPath(path)
{
    // The file's text goes straight into a TPin, not into a std::string.
    TPin content;
    ReadOwnerOnlyFile(path, content);
    std::string_view rest = content.Text();
    // number counts every line, blank and comment ones too, so it matches what an editor shows.
    for (int number = 1; !rest.empty(); ++number) {
        // A last line without a newline gets npos, which min turns into the rest's size.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        // min keeps the cut inside the view when the last line has no newline.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Trailing blanks and carriage returns are cut, so files with CRLF line ends read the
        // same.
        while (!line.empty() && IsTrailing(line.back()))
            line.remove_suffix(1);
        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // The token is everything up to the first blank. The PIN is the rest after its leading
        // blanks and may hold blanks inside: "1234 ab cd" gives token "1234" and PIN "ab cd".
        const std::size_t blank = std::min(line.find_first_of(" \t"), line.size());
        const std::string token(line.substr(0, blank));
        std::string_view pin = line.substr(blank);
        while (!pin.empty() && IsBlank(pin.front()))
            pin.remove_prefix(1);
        if (pin.empty())
            throw std::runtime_error(LineFault(path, number, "після серійного номера чи URI токена немає ПІН-коду."));
        // A bad URI rejects the whole file at load, before any token is reached.
        if (IsTokenUri(token)) {
            const TTokenUri uri = ParseTokenUri(token);
            if (uri.fault != TUriFault::None)
                throw std::runtime_error(LineFault(
                    path, number, "PKCS#11 URI не називає токен (хибний, називає об'єкт або містить ПІН-код)."));
        }
        FLines.push_back({number, token, std::make_unique<TPin>(pin)});
    }
}

TPinList::~TPinList() = default;

const TPin* TPinList::PinFor(const std::vector<TTokenEntry>& entries, int position) const
{
    // at() throws when position lies outside entries.
    const TTokenEntry& entry = entries.at(static_cast<std::size_t>(position));
    std::vector<const TLine*> naming;
    for (const TLine& line : FLines) {
        if (IsTokenUri(line.token)) {
            // A URI line names the token only when it fits this one token alone.
            const std::vector<int> fitting = FindTokensByUri(entries, ParseTokenUri(line.token));
            if (fitting == std::vector<int>{position})
                naming.push_back(&line);
        } else if (!entry.serial.empty() && line.token == entry.serial &&
                   std::count_if(entries.begin(), entries.end(),
                                 [&](const TTokenEntry& other) { return other.serial == entry.serial; }) == 1) {
            naming.push_back(&line);
        }
    }
    // Two lines naming one token are refused rather than one of them being picked; the fault lists
    // line numbers, never PINs.
    if (naming.size() > 1) {
        std::string numbers;
        for (const TLine* line : naming)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(line->number);
        throw std::runtime_error("Файл ПІН-кодів «" + FPath + "»: токен названо в кількох рядках (" + numbers +
                                 "), тому ПІН-код йому не надіслано. Залиште для токена один рядок.");
    }
    return naming.empty() ? nullptr : naming.front()->pin.get();
}
