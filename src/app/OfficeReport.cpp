// SPDX-License-Identifier: Apache-2.0
#include "app/OfficeReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

#include "app/CommandLine.h"
#include "app/ExpiryWarnings.h"

namespace {
// Days since 1970-01-01 as YYYY-MM-DD.
std::string DateOfDay(long day)
{
    // The day is shifted so that counting starts in March, which puts a leap day at the end of a
    // year; era is the 400-year block of 146097 days, and the negative branch makes the division
    // round down for days before the shift. Worked example for day 0: 719468 gives era 4, dayOfEra
    // 135080, yearOfEra 369, dayOfYear 306 and monthIndex 10, which is 1970-01-01.
    day += 719468;
    const long era = (day >= 0 ? day : day - 146096) / 146097;
    const long dayOfEra = day - era * 146097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthIndex = (5 * dayOfYear + 2) / 153;
    const long dayOfMonth = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    // monthIndex 0 is March, so indexes 10 and 11 are January and February.
    const long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the next calendar year, because the computed year runs from
    // March.
    const long year = yearOfEra + era * 400 + (month <= 2);
    // 64 bytes hold any three longs with their dashes, so snprintf never cuts the date short.
    char text[64];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", year, month, dayOfMonth);
    return text;
}

long SoonestEnd(const TReportToken& token)
{
    // A token with no readable end keeps the largest long, so it sorts after every token that has
    // an end.
    long soonest = std::numeric_limits<long>::max();
    for (const TReportCertificate& certificate : token.certificates)
        if (certificate.daysLeft)
            soonest = std::min(soonest, *certificate.daysLeft);
    return soonest;
}

std::string TokenTitle(const TReportToken& token)
{
    return "Токен «" + token.label + "» (серійний номер " + token.serial + ")";
}

bool EndsWith(std::string name, const std::string& ending)
{
    // Only ASCII letters are lowered, so ".HTML" matches ".html" and UTF-8 bytes pass unchanged;
    // name is a copy, so the caller's string is left alone.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

const char* const UsageText = "Використання: tokencert /report ЖУРНАЛ… [/o ФАЙЛ.html|ФАЙЛ.csv]";
}  // namespace

TOfficeReport MakeOfficeReport(const TRecordHistory& history, long day)
{
    // Fields in declaration order: the report's date, then the tokens, which are filled below,
    // then the lines of the history that could not be read.
    TOfficeReport report{DateOfDay(day), {}, history.unread};
    for (const TTokenHistory& token : history.tokens) {
        TReportToken entry{
            token.label, token.serial, token.lastRun, !token.lastRun.ended || token.lastRun.status == 1, {}};
        for (const TRecordedCertificate& certificate : token.certificates) {
            // When notAfter cannot be read, daysLeft stays empty. Otherwise it is the end's day
            // minus the report's day: an end two days ahead gives 2, and one that passed yesterday
            // gives -1.
            const std::optional<long> end = DayOfDate(certificate.notAfter);
            entry.certificates.push_back({certificate.keyLabel, certificate.subject, certificate.notAfter,
                                          end ? std::optional<long>(*end - day) : std::nullopt});
        }
        // The stable sort keeps the record's order among equal ends, and certificates without a
        // date go last.
        std::stable_sort(entry.certificates.begin(), entry.certificates.end(), [](const auto& a, const auto& b) {
            return a.daysLeft.value_or(std::numeric_limits<long>::max()) <
                b.daysLeft.value_or(std::numeric_limits<long>::max());
        });
        report.tokens.push_back(std::move(entry));
    }
    // The tuple puts failed tokens first, because false < true for !failed. Then come the soonest
    // ends; label and serial break ties, so the order does not depend on the order of the history.
    std::sort(report.tokens.begin(), report.tokens.end(), [](const TReportToken& a, const TReportToken& b) {
        return std::make_tuple(!a.failed, SoonestEnd(a), a.label, a.serial) <
            std::make_tuple(!b.failed, SoonestEnd(b), b.label, b.serial);
    });
    return report;
}

std::string RunText(const TRecordedRun& run)
{
    std::string text = run.time + ", ПК " + run.host + ", користувач " + run.user;
    if (run.planOnly)
        text += ", лише план (/n)";
    // A run that never ended has no status or error to show.
    if (!run.ended)
        return text + ", не завершено: запис запуску обірвався";
    text += ", код завершення " + std::to_string(run.status);
    return run.error.empty() ? text : text + ", причина: " + run.error;
}

std::string DaysLeftText(const std::optional<long>& days)
{
    if (!days)
        return "?";
    // A negative count is shown as days since the end: -3 gives the "passed 3 days ago" wording
    // built by DaysText(3).
    if (*days < 0)
        return "термін дії минув " + DaysText(-*days) + " тому";
    return "ще " + DaysText(*days);
}

std::string UnreadText(const TUnreadLine& line)
{
    std::string why;
    switch (line.why) {
    // A file that could not be read has no line number, so it returns at once with its own
    // wording.
    case TUnreadWhy::NoFile: return line.file + ": файл не вдалося прочитати";
    case TUnreadWhy::NotJson: why = "не рядок JSON"; break;
    case TUnreadWhy::NotARunLine: why = "немає події або запуску"; break;
    case TUnreadWhy::BadTime: why = "хибний час"; break;
    }
    return line.file + ", рядок " + std::to_string(line.line) + ": " + why;
}

std::string ReportText(const TOfficeReport& report)
{
    std::string text =
        "Стан токенів за журналами на " + report.day + ": токенів " + std::to_string(report.tokens.size()) + "\n";
    for (const TReportToken& token : report.tokens) {
        text += "\n" + TokenTitle(token) + (token.failed ? " — ПОМИЛКА" : "") + "\n";
        text += "  Останній запуск: " + RunText(token.lastRun) + "\n";
        // A token still gets its block when no certificate was recorded, so it never drops out of
        // the report.
        if (token.certificates.empty())
            text += "  Сертифікати не записано в журнал\n";
        for (const TReportCertificate& certificate : token.certificates)
            text += "  Ключ «" + certificate.keyLabel + "»: «" + certificate.subject + "», діє до " +
                (certificate.notAfter.empty() ? "?" : certificate.notAfter) + " (" +
                DaysLeftText(certificate.daysLeft) + ")\n";
    }
    if (!report.unread.empty()) {
        text += "\nНе прочитано рядків журналу: " + std::to_string(report.unread.size()) + "\n";
        for (const TUnreadLine& line : report.unread)
            text += "  " + UnreadText(line) + "\n";
    }
    return text;
}

int RunReport(const std::vector<std::string>& args, double now, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> records;
    std::string output;
    std::size_t i = 1;
    // Everything up to the /report switch is skipped, and the scan starts at 1, so args[0] is
    // never taken as a switch.
    while (i < args.size() && !HasSwitch({"", args[i]}, "-report"))
        ++i;
    for (++i; i < args.size(); ++i) {
        // /o needs a following argument; as the last argument it is taken as a record path. A
        // later /o replaces an earlier one.
        if (HasSwitch({"", args[i]}, "-o") && i + 1 < args.size())
            output = args[++i];
        else
            records.push_back(args[i]);
    }
    // With no /o, output is empty, both flags are false and the text goes to out.
    const bool html = EndsWith(output, ".html") || EndsWith(output, ".htm"), csv = EndsWith(output, ".csv");
    // Both faults end with the usage text and status 1 before any record is read.
    if (records.empty() || (!output.empty() && !html && !csv)) {
        err << (records.empty() ? "Не вказано жодного журналу." : "Файл звіту має закінчуватися на .html або .csv.")
            << "\n"
            << UsageText << "\n";
        return 1;
    }
    const TRecordHistory history = ReadRecords(records);
    // A date-time number counts days from 1899-12-30, 25569 days before 1970-01-01.
    const TOfficeReport report = MakeOfficeReport(history, static_cast<long>(std::floor(now)) - 25569);
    // Unread lines go to err whichever form the report takes, so a file report does not hide them.
    for (const TUnreadLine& line : report.unread)
        err << "Не прочитано: " << UnreadText(line) << "\n";
    if (output.empty()) {
        out << ReportText(report);
        out.flush();
    } else {
        // The path is built from a u8string, so the argument's bytes are taken as UTF-8 on every
        // platform; trunc replaces an older report.
        std::ofstream file(std::filesystem::path(std::u8string(output.begin(), output.end())),
                           std::ios::binary | std::ios::trunc);
        file << (html ? ReportHtml(report) : ReportCsv(report));
        // The stream is closed before it is checked, so a failure while the last bytes are flushed
        // also counts.
        file.close();
        if (!file) {
            err << "Не вдалося записати звіт у файл " << output << "\n";
            return 1;
        }
    }
    // Status 1 comes only when the count of unreadable files equals the count of records named.
    // Bad lines inside readable files still give 0.
    const bool noneRead = std::count_if(report.unread.begin(), report.unread.end(), [](const TUnreadLine& line) {
                              return line.why == TUnreadWhy::NoFile;
                          }) == static_cast<long>(records.size());
    return noneRead ? 1 : 0;
}
