// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the records of many runs (one file per PC, or one shared) tell of each token: its last
// run and the certificates its key pairs held when last seen.

// A key pair's certificate as a run found it, or as the run wrote it.
struct TRecordedCertificate {
    std::string keyLabel;
    std::string subject;
    std::string notAfter;  // YYYY-MM-DD as recorded; may be empty
};

struct TRecordedRun {
    std::string time;      // of its start, as recorded
    long long moment = 0;  // the same in seconds since 1970 (UTC)
    std::string host;
    std::string user;
    bool planOnly = false;
    bool ended = false;  // its end was recorded; a run cut short has none
    int status = 1;      // as recorded at its end
    std::string error;   // why it failed, as recorded at its end
};

struct TTokenHistory {
    std::string label;
    std::string serial;
    TRecordedRun lastRun;  // the latest that was no plan (/n), when there is one
    // From the latest run that read them, with what that run wrote; by key label.
    std::vector<TRecordedCertificate> certificates;
};

// Why a line of a record was not read.
enum class TUnreadWhy { NoFile, NotJson, NotARunLine, BadTime };

struct TUnreadLine {
    std::string file;
    std::size_t line = 0;  // 0 when the whole file could not be read
    TUnreadWhy why = TUnreadWhy::NotJson;
};

struct TRecordHistory {
    std::vector<TTokenHistory> tokens;  // one per label and serial number, in no particular order
    std::vector<TUnreadLine> unread;
};

// Reads the records in files. A file or line that cannot be read is listed, never fatal.
TRecordHistory ReadRecords(const std::vector<std::string>& files);

// The day of a date YYYY-MM-DD as a count of days since 1970-01-01; none when it is no such date.
std::optional<long> DayOfDate(std::string_view date);
