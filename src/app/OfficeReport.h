// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "record/RecordHistory.h"

// The office at a glance: what the records of many runs tell of each token, most urgent first.

struct TReportCertificate {
    std::string keyLabel;
    std::string subject;
    std::string notAfter;          // YYYY-MM-DD, as recorded
    std::optional<long> daysLeft;  // from the report's day; none when notAfter cannot be read
};

struct TReportToken {
    std::string label;
    std::string serial;
    TRecordedRun lastRun;
    bool failed = false;                           // the last run ended with status 1, or never ended
    std::vector<TReportCertificate> certificates;  // soonest end first
};

struct TOfficeReport {
    std::string day;                   // the report's day, YYYY-MM-DD
    std::vector<TReportToken> tokens;  // failed last runs first, then the soonest end first
    std::vector<TUnreadLine> unread;
};

// The report of history on day (days since 1970-01-01, UTC).
TOfficeReport MakeOfficeReport(const TRecordHistory& history, long day);

// The report as text: a block per token, then the lines that could not be read.
std::string ReportText(const TOfficeReport& report);
// The report as one page that needs nothing else: no script, nothing loaded from elsewhere.
std::string ReportHtml(const TOfficeReport& report);
// The report as a table for spreadsheets: RFC 4180, UTF-8 with a byte order mark, a row per
// certificate (a token without any has one row).
std::string ReportCsv(const TOfficeReport& report);

// The words shared by the report's forms.
std::string RunText(const TRecordedRun& run);
std::string DaysLeftText(const std::optional<long>& days);
std::string UnreadText(const TUnreadLine& line);

// The whole command: tokencert /report RECORD… [/o FILE.html|FILE.csv]. The text goes to out
// unless /o names a file; what could not be read is named on err. now is a date-time number.
// Returns the program's status: 0 when the report was made, 1 otherwise.
int RunReport(const std::vector<std::string>& args, double now, std::ostream& out, std::ostream& err);
