// SPDX-License-Identifier: Apache-2.0
#include "app/record/JsonObject.h"

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of text, or 0. Overlong forms, UTF-16
// surrogates and code points past U+10FFFF are not valid.
std::size_t Utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;   // the second byte's range
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong two-byte forms, so the valid two-byte leads begin at C2.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 the second byte must be A0..BF, which excludes overlong three-byte forms; after
        // ED it must be 80..9F, which excludes the surrogates D800..DFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0 the second byte must be 90..BF, which excludes overlong four-byte forms; after
        // F4 it must be 80..8F, which keeps the code point at or below U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    // The size test short-circuits before byte(1) is read, so a sequence cut off at the end of
    // text yields 0.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}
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
            // Only the one bad byte is replaced and consumed, so decoding resumes at the next
            // byte: "\xC3(" gives U+FFFD followed by "(".
            json += kReplacement;
            length = 1;
        } else
            json += text.substr(0, length);
        text.remove_prefix(length);
    }
    return json + "\"";
}

// Puts a comma before every member but the first. json is appended as it stands, so it must
// already be JSON text; repeated keys are not checked.
TJsonObject& TJsonObject::Member(std::string_view key, std::string_view json)
{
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
    std::string line = "{";
    line += FBody;
    // The newline ends the object, so each object fills exactly one line of the record.
    line += "}\n";
    return line;
}
