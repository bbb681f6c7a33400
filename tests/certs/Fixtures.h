// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "common/Bytes.h"
#include "common/Clock.h"

inline TBytes Bytes(const std::string& text)
{
    return TBytes(text.begin(), text.end());
}

// Committed test certificates and key values (see make-fixtures.sh).
inline TBytes Fixture(const std::string& name)
{
    return ReadFile(std::filesystem::path(TC_CERTS_FIXTURES) / name);
}

// Midnight (UTC) of a day, as a date-time number. The fixtures are valid from 2025-01-01 to
// 2030-01-01 (t1), 2031-01-01 (t2) or 2032-01-01 (t3).
inline double Midnight(int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    return DateTimeOf(sys_days(std::chrono::year(year) / month / day));
}
// A moment when every fixture is valid.
inline const double kFixturesValid = Midnight(2027, 6, 1);
