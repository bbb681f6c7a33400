// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Bytes.h"

// One JSON object built member by member, for a line of the run's record. Texts are taken as
// UTF-8: what is not valid UTF-8 becomes U+FFFD, so a line is always valid JSON, whatever a
// token or a file put into a label.
class TJsonObject {
public:
    TJsonObject& Text(std::string_view key, std::string_view value);
    TJsonObject& Number(std::string_view key, std::int64_t value);
    TJsonObject& Flag(std::string_view key, bool value);
    TJsonObject& Null(std::string_view key);
    // Bytes as upper-case hexadecimal text ("" for none), never as raw bytes.
    TJsonObject& Hex(std::string_view key, const TBytes& value);

    // The object as one line, with its line end.
    std::string Line() const;

private:
    TJsonObject& Member(std::string_view key, std::string_view json);
    std::string FBody;
};

// text as a JSON string, quotes included.
std::string JsonString(std::string_view text);
