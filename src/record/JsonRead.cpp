// SPDX-License-Identifier: Apache-2.0
#include "record/JsonRead.h"

#include <cctype>
#include <cstdlib>

namespace {
// A single-pass reader of one line: FAt is its only state, moved forward by each helper; where a
// helper fails, FAt may be left anywhere, as any failure ends the whole read with nothing.
class TJsonReader {
public:
    explicit TJsonReader(std::string_view text) : FText(text) { }

    // Only a flat object is read: a value that is an object or an array fails in Value. A key seen
    // twice keeps its last value. Blanks may follow the closing brace; anything else after it
    // rejects the line.
    std::optional<std::map<std::string, TJsonValue>> Object()
    {
        std::map<std::string, TJsonValue> members;
        if (!Take('{'))
            return std::nullopt;
        if (!Take('}')) {
            do {
                std::optional<std::string> key = String();
                std::optional<TJsonValue> value;
                if (!key || !Take(':') || !(value = Value()))
                    return std::nullopt;
                members[*key] = std::move(*value);
            } while (Take(','));
            if (!Take('}'))
                return std::nullopt;
        }
        SkipBlanks();
        return FAt == FText.size() ? std::optional(std::move(members)) : std::nullopt;
    }

private:
    // The four blanks JSON allows between tokens; other control bytes are not skipped.
    void SkipBlanks()
    {
        while (FAt < FText.size() &&
               (FText[FAt] == ' ' || FText[FAt] == '\t' || FText[FAt] == '\r' || FText[FAt] == '\n'))
            ++FAt;
    }

    bool Take(char c)
    {
        SkipBlanks();
        if (FAt < FText.size() && FText[FAt] == c) {
            ++FAt;
            return true;
        }
        return false;
    }

    // Unlike Take, skips no blanks first and checks only a prefix: in "trueX" it takes "true" and
    // leaves "X", which Object then rejects.
    bool TakeWord(std::string_view word)
    {
        if (FText.substr(FAt, word.size()) != word)
            return false;
        FAt += word.size();
        return true;
    }

    std::optional<TJsonValue> Value()
    {
        SkipBlanks();
        TJsonValue value;
        if (FAt < FText.size() && FText[FAt] == '"') {
            std::optional<std::string> string = String();
            if (!string)
                return std::nullopt;
            value.kind = TJsonValue::TKind::Text;
            value.text = std::move(*string);
        } else if (TakeWord("true")) {
            value.kind = TJsonValue::TKind::Flag;
            // true stores 1 in number; false keeps the default 0.
            value.number = 1;
        } else if (TakeWord("false")) {
            value.kind = TJsonValue::TKind::Flag;
        } else if (TakeWord("null")) {
            value.kind = TJsonValue::TKind::Null;
        } else {
            // The number is the longest run of these characters, and strtod must use all of it:
            // "1.5e3" gives 1500, while "1-2" stops at the minus and fails.
            const std::size_t end = FText.find_first_not_of("+-0123456789.eE", FAt);
            const std::string number(FText.substr(FAt, end == std::string_view::npos ? FText.npos : end - FAt));
            char* stop = nullptr;
            value.number = std::strtod(number.c_str(), &stop);
            // An empty run means the value started with some other character, such as '[' or a
            // letter.
            if (number.empty() || stop != number.c_str() + number.size())
                return std::nullopt;
            value.kind = TJsonValue::TKind::Number;
            FAt += number.size();
        }
        return value;
    }

    // Four hex digits of either case; isxdigit is checked first, so the lookup always finds the
    // digit. "00e9" gives 14 * 16 + 9 = 233.
    std::optional<unsigned> Hex4()
    {
        if (FAt + 4 > FText.size())
            return std::nullopt;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = FText[FAt++];
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
            const std::size_t digit = std::string_view("0123456789abcdef").find(static_cast<char>(std::tolower(c)));
            code = code * 16 + static_cast<unsigned>(digit);
        }
        return code;
    }

    // Encodes a code point up to 0x10FFFF in one to four bytes: 0xE9 gives C3 A9, and 0x20AC gives
    // E2 82 AC.
    static void AppendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // A \u escape, a surrogate pair taken whole; a lone surrogate reads as U+FFFD.
    std::optional<unsigned> Escaped()
    {
        std::optional<unsigned> code = Hex4();
        if (!code || *code < 0xD800 || *code > 0xDFFF)
            return code;
        if (*code < 0xDC00 && TakeWord("\\u")) {
            const std::optional<unsigned> low = Hex4();
            if (!low)
                return std::nullopt;
            if (*low >= 0xDC00 && *low <= 0xDFFF)
                return 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
        }
        return 0xFFFD;
    }

    std::optional<std::string> String()
    {
        // Raw bytes below 0x20 inside the quotes reject the line; all other bytes are copied
        // without a check.
        if (!Take('"'))
            return std::nullopt;
        std::string out;
        while (FAt < FText.size()) {
            const char c = FText[FAt++];
            if (c == '"')
                return out;
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character leaves no escape to read.
            if (FAt >= FText.size())
                return std::nullopt;
            const char escape = FText[FAt++];
            switch (escape) {
            case '"':
            case '\\':
            case '/': out += escape; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const std::optional<unsigned> code = Escaped();
                if (!code)
                    return std::nullopt;
                AppendUtf8(out, *code);
                break;
            }
            // Any other escape letter rejects the line.
            default: return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    std::string_view FText;
    std::size_t FAt = 0;
};
}  // namespace

std::optional<std::map<std::string, TJsonValue>> ReadJsonObject(std::string_view line)
{
    // A fresh reader for each line, so no position carries over between lines.
    return TJsonReader(line).Object();
}
