#pragma once
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "common/Bytes.h"

inline TBytes Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }

// Committed test certificates and key values (see make-fixtures.sh).
inline TBytes Fixture(const std::string& name)
{
    return ReadFile(std::filesystem::path(TC_CERTS_FIXTURES) / name);
}
