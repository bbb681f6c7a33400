// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

// A member of a record line as read back: a text, a number, true or false, or null.
struct TJsonValue {
    enum class TKind { Text, Number, Flag, Null } kind = TKind::Null;
    std::string text;   // Text: the text, UTF-8
    double number = 0;  // Number; Flag: 1 for true
};

// One line of a record: a JSON object whose members are texts, numbers, true, false or null
// (the record writes no other). Nothing for a line that is not such an object.
std::optional<std::map<std::string, TJsonValue>> ReadJsonObject(std::string_view line);
