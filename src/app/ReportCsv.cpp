// SPDX-License-Identifier: Apache-2.0
// The office report as a table for spreadsheets.
#include "app/OfficeReport.h"

namespace {
// A cell from a record, quoted as RFC 4180 says. A spreadsheet takes a cell that begins with
// = + - or @ for a formula: a label written to a token must not compute anything there, so
// such a cell begins with an apostrophe, which shows it as the text it is.
std::string TextCell(const std::string& text)
{
    std::string cell = "\"";
    if (!text.empty() && std::string_view("=+-@").find(text[0]) != std::string_view::npos)
        cell += '\'';
    for (char c : text)
        cell += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cell + "\"";
}

std::string Row(const std::vector<std::string>& cells)
{
    std::string row;
    for (const std::string& cell : cells)
        row += (row.empty() ? "" : ",") + cell;
    return row + "\r\n";
}
}  // namespace

std::string ReportCsv(const TOfficeReport& report)
{
    std::string csv = "\xEF\xBB\xBF" +
        Row({"Мітка токена", "Серійний номер", "Останній запуск", "ПК", "Користувач", "Код завершення", "Помилка",
             "Причина", "Ключ", "Сертифікат", "Діє до", "Днів залишилось"});
    for (const TReportToken& token : report.tokens) {
        const TRecordedRun& run = token.lastRun;
        const std::vector<std::string> tokenCells{
            TextCell(token.label),       TextCell(token.serial), TextCell(run.time),
            TextCell(run.host),          TextCell(run.user),     run.ended ? std::to_string(run.status) : std::string(),
            token.failed ? "так" : "ні", TextCell(run.error)};
        std::vector<TReportCertificate> certificates = token.certificates;
        if (certificates.empty())
            certificates.emplace_back();
        for (const TReportCertificate& certificate : certificates) {
            std::vector<std::string> cells = tokenCells;
            cells.push_back(TextCell(certificate.keyLabel));
            cells.push_back(TextCell(certificate.subject));
            cells.push_back(TextCell(certificate.notAfter));
            cells.push_back(certificate.daysLeft ? std::to_string(*certificate.daysLeft) : std::string());
            csv += Row(cells);
        }
    }
    return csv;
}
