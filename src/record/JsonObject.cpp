// SPDX-License-Identifier: Apache-2.0
#include "record/JsonObject.h"

#include "common/Utf8Text.h"

namespace {
// U+FFFD in UTF-8; it replaces each single byte that starts no valid sequence.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
}

std::string JsonString(std::string_view text)
{
    static const char digits[] = "0123456789abcdef";
    std::string json = "\"";
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        std::size_t length = 1;
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c == '\n')
            json += "\\n";
        else if (c == '\r')
            json += "\\r";
        else if (c == '\t')
            json += "\\t";
        else if (c < 0x20) {
            json += "\\u00";
            json += digits[c >> 4];
            json += digits[c & 0x0F];
        } else if ((length = Utf8Length(text)) == 0) {
            json += kReplacement;
            length = 1;
        } else
            json += text.substr(0, length);
        text.remove_prefix(length);
    }
    return json + "\"";
}

TJsonObject& TJsonObject::Member(std::string_view key, std::string_view json)
{
    // Members are joined with commas, none before the first; a key given twice is written twice,
    // not replaced.
    if (!FBody.empty())
        FBody += ',';
    FBody += JsonString(key);
    FBody += ':';
    FBody += json;
    return *this;
}

TJsonObject& TJsonObject::Text(std::string_view key, std::string_view value)
{
    return Member(key, JsonString(value));
}

TJsonObject& TJsonObject::Number(std::string_view key, std::int64_t value)
{
    // std::to_string gives plain decimal digits, with a leading minus for negatives.
    return Member(key, std::to_string(value));
}

TJsonObject& TJsonObject::Flag(std::string_view key, bool value)
{
    return Member(key, value ? "true" : "false");
}

TJsonObject& TJsonObject::Null(std::string_view key)
{
    return Member(key, "null");
}

TJsonObject& TJsonObject::Hex(std::string_view key, const TBytes& value)
{
    return Member(key, JsonString(HexDigits(value, true)));
}

std::string TJsonObject::Line() const
{
    // An object with no members gives "{}" and the line end.
    std::string line = "{";
    line += FBody;
    line += "}\n";
    return line;
}
