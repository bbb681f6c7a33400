// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/Bytes.h"

// Cuts PEM-style text into blocks: label, header lines and decoded bytes of each.
class TBase64Parser {
public:
    bool ParseData(const std::uint8_t* buf, std::int32_t size);
    std::int32_t Count() const { return FCount; }

    std::vector<TBytes> items;
    std::vector<std::string> names;
    std::vector<std::string> algs;

private:
    std::int32_t FCount = 0;
    static void ReadLine(const std::uint8_t* buf, std::int32_t size, std::string& line, std::int32_t& pos);
    void AddBlock(const std::string& label);
    void AddHeader(const std::string& line);
    void AddData(const std::string& line);
};

TBytes Base64Decode(const std::string& line);
