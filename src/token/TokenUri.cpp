// SPDX-License-Identifier: Apache-2.0
#include "token/TokenUri.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace {
constexpr std::string_view Scheme = "pkcs11:";

// The path attributes a token entry can answer.
constexpr std::string_view Compared[] = {"token",
                                         "serial",
                                         "manufacturer",
                                         "model",
                                         "slot-description",
                                         "slot-id",
                                         "library-description",
                                         "library-manufacturer"};
// Attributes that name an object rather than a token; ParseTokenUri refuses them with a fault of
// their own.
constexpr std::string_view ObjectLevel[] = {"object", "id", "type"};

bool Contains(const auto& names, std::string_view name)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The RFC 3986 unreserved characters, the only ones that Encode leaves as they are.
bool Unreserved(unsigned char c)
{
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// Besides unreserved characters, a path value may hold these as they are (RFC 7512 pk11-pchar).
bool AllowedInValue(unsigned char c)
{
    return Unreserved(c) || std::string_view(":[]@!$'()*+,=&").find(static_cast<char>(c)) != std::string_view::npos;
}

// The value of one hexadecimal digit in either case, or -1 for any other character.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Labels are UTF-8, so the bytes above ASCII are taken as typed too.
std::optional<std::string> Decode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // A '%' needs two characters after it. With "%4" at the end, i + 2 equals the size and
            // decoding fails, while "%41" yields 4 × 16 + 1 = 65.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (AllowedInValue(c) || c >= 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Any other character, such as a blank or '/', makes the whole value fail.
            return std::nullopt;
        }
    }
    return out;
}

// Every byte that is not unreserved becomes %XX in upper-case hex, so a blank turns into %20.
std::string Encode(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0x0F]);
        }
    }
    return out;
}

TTokenUri Fault(TUriFault fault, std::string_view part)
{
    return {{}, fault, std::string(part)};
}

// Points at the entry's text for a compared name. slot-id and unknown names give null, so Has
// handles slot-id itself.
const std::string* Field(const TTokenEntry& entry, const std::string& name)
{
    if (name == "token")
        return &entry.label;
    if (name == "serial")
        return &entry.serial;
    if (name == "manufacturer")
        return &entry.manufacturer;
    if (name == "model")
        return &entry.model;
    if (name == "slot-description")
        return &entry.slot;
    if (name == "library-description")
        return &entry.libraryDescription;
    if (name == "library-manufacturer")
        return &entry.libraryManufacturer;
    return nullptr;
}

bool Has(const TTokenEntry& entry, const std::pair<std::string, std::string>& attribute)
{
    if (attribute.first == "slot-id")
        return attribute.second == std::to_string(entry.slotId);
    const std::string* field = Field(entry, attribute.first);
    return field != nullptr && *field == attribute.second;
}
}  // namespace

bool HoldsPinValue(std::string_view text)
{
    constexpr std::string_view name = "pin-value";
    // Searched in a lower-case copy. An occurrence counts only after ':', ';', '?' or '&', so
    // pkcs11:PIN-VALUE=1 counts and a label such as xpin-value does not.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1))
        if (at > 0 && std::string_view(":;?&").find(lower[at - 1]) != std::string_view::npos)
            return true;
    return false;
}

bool IsTokenUri(const std::string& text)
{
    return text.size() >= Scheme.size() && std::equal(Scheme.begin(), Scheme.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

TTokenUri ParseTokenUri(const std::string& text)
{
    // Checked before everything else, with the fault's part left empty, so no piece of a URI that
    // holds a PIN is ever returned.
    if (HoldsPinValue(text))
        return Fault(TUriFault::PinValue, {});
    // The scheme is skipped by its length without being checked; text shorter than the scheme
    // makes substr throw std::out_of_range.
    const std::string_view rest = std::string_view(text).substr(Scheme.size());
    const std::size_t query = rest.find('?');
    // Any query refuses the whole URI; part runs from the '?' to the end.
    if (query != std::string_view::npos)
        return Fault(TUriFault::NotCompared, rest.substr(query));
    TTokenUri uri;
    std::size_t start = 0;
    while (start < rest.size()) {
        // Splits on ';': pkcs11:token=A;;serial=1; yields two attributes, and the empty pieces are
        // skipped.
        const std::size_t end = std::min(rest.find(';', start), rest.size());
        const std::string_view attribute = rest.substr(start, end - start);
        start = end + 1;
        if (attribute.empty())
            continue;
        const std::size_t equals = attribute.find('=');
        if (equals == std::string_view::npos)
            return Fault(TUriFault::NoValue, attribute);
        const std::string name(attribute.substr(0, equals));
        // The value is decoded before the name is checked, so a bad encoding is the fault reported
        // even for a name that would be refused.
        const std::optional<std::string> value = Decode(attribute.substr(equals + 1));
        if (!value)
            return Fault(TUriFault::BadEncoding, attribute);
        if (Contains(ObjectLevel, name))
            return Fault(TUriFault::ObjectLevel, attribute);
        if (!Contains(Compared, name))
            return Fault(TUriFault::NotCompared, attribute);
        // Only names are compared: serial=1 after serial=2 is Repeated.
        if (std::any_of(uri.wanted.begin(), uri.wanted.end(), [&](const auto& a) { return a.first == name; }))
            return Fault(TUriFault::Repeated, attribute);
        uri.wanted.emplace_back(name, *value);
    }
    return uri;
}

std::string TokenUriOf(const TTokenEntry& entry)
{
    // For example, label My Card and serial 01 with no module name give
    // pkcs11:token=My%20Card;serial=01.
    std::string uri(Scheme);
    const char* separator = "";
    for (const char* name :
         {"token", "serial", "manufacturer", "model", "library-manufacturer", "library-description"}) {
        // Field answers every name in this list, so the pointer is never null.
        const std::string& value = *Field(entry, name);
        // The module is named only where the list tells modules apart.
        if (value.empty() || (entry.module.empty() && std::string_view(name).starts_with("library-")))
            continue;
        // Appended piece by piece: GCC 12's optimiser mistakes a prepend for an overlapping copy.
        uri += separator;
        uri += name;
        uri += '=';
        uri += Encode(value);
        separator = ";";
    }
    return uri;
}

std::vector<int> FindTokensByUri(const std::vector<TTokenEntry>& entries, const TTokenUri& uri)
{
    std::vector<int> positions;
    // An empty wanted list matches every entry; positions come in ascending order.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (std::all_of(uri.wanted.begin(), uri.wanted.end(), [&](const auto& a) { return Has(entries[i], a); }))
            positions.push_back(static_cast<int>(i));
    return positions;
}
