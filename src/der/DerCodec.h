// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string_view>

#include "common/Bytes.h"

// Reads DER through short paths of letters (see DerPath notes in README). Positions are
// offsets from the first byte of data, -1 meaning none. Nothing here throws or reads
// outside data.
constexpr int DER_OK = 0, DER_SELECT_MISMATCH = -1, DER_MISMATCH = -2, DER_END = -3, DER_TRUNCATED = -4,
              DER_BAD_PATH = -5, DER_BAD_TIME = -6, DER_SEGMENTED = -9;

[[nodiscard]] int DerLocate(const TBytes& data, std::string_view path, int& pos, int& len);
[[nodiscard]] int DerGetSize(const TBytes& data, std::string_view path, int& len);
// maxLen 0 = no limit; a path ending in J stores the element's offset as one int32 in *dest.
[[nodiscard]] int DerGetValue(const TBytes& data, std::string_view path, void* dest, int& len, int maxLen);
TBytes DerGetBytes(const TBytes& data, std::string_view path);
[[nodiscard]] int DerGetTime(const TBytes& data, std::string_view path, double& dateTime);
