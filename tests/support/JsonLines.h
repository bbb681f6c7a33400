// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "TestSupport.h"

// "LINE.KEY" → the member's value in JSON, as Python's parser read a JSON Lines file.
using TParsed = std::map<std::string, std::string>;

inline TParsed ParseJsonLines(const std::filesystem::path& file)
{
    std::istringstream output(Shell(std::string(TOKENCERT_JSON_LINES) + " " + Quoted(file.string())));
    TParsed parsed;
    for (std::string line; std::getline(output, line);) {
        const auto equals = line.find('=');
        parsed[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return parsed;
}
