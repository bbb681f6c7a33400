// SPDX-License-Identifier: Apache-2.0
// The office report as one page: its style inline, no script and nothing loaded from
// elsewhere, so that it opens the same from a share, a mail or a disk.
#include <algorithm>

#include "app/OfficeReport.h"
#include "host/Settings.h"

namespace {
// Everything from a record is outside input (a token's label is whatever was written to it).
std::string Escaped(const std::string& text)
{
    // Quotes are escaped too, so the same text can also stand inside a quoted attribute value.
    std::string html;
    for (char c : text) {
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        case '\'': html += "&#39;"; break;
        default: html += c;
        }
    }
    return html;
}

// A full bar is a year or more left; a certificate that is over has a full red one.
constexpr long BarDays = 365;

bool Soon(const std::optional<long>& days)
{
    // An unreadable end counts as soon, like one within DefaultWarnDays.
    return !days || *days <= DefaultWarnDays;
}

std::string Bar(const std::optional<long>& days)
{
    // An unknown or past end gets a full bar in the "over" colour.
    const bool over = !days || *days < 0;
    // The width is the share of a year left, capped at a year: 73 days give 73*100/365 = 20%, and
    // 400 days give 100%.
    const long left = over ? BarDays : std::min(*days, BarDays);
    const char* tone = over ? "over" : Soon(days) ? "soon" : "good";
    return "<div class=\"bar\"><div class=\"" + std::string(tone) +
        "\" style=\"width:" + std::to_string(left * 100 / BarDays) + "%\"></div></div>";
}

const char* const Style =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.4em}h2{font-size:1.1em;margin:0 0 .3em}"
    "section{border:1px solid #ccc;border-left:6px solid #4a4;padding:.6em 1em;margin:.8em 0}"
    "section.soon{border-left-color:#e90}"
    "section.failed{border-left-color:#c22;background:#fdf0f0}"
    ".mark{color:#fff;background:#c22;padding:0 .4em;margin-left:.5em;font-size:.9em}"
    "table{border-collapse:collapse;width:100%}td,th{text-align:left;padding:.2em .5em}"
    ".bar{width:12em;height:.8em;background:#e4e4e4;display:inline-block;vertical-align:middle}"
    ".bar div{height:100%}.bar .good{background:#4a4}.bar .soon{background:#e90}.bar .over{background:#c22}"
    ".unread{border-left-color:#e90}";
}  // namespace

std::string ReportHtml(const TOfficeReport& report)
{
    std::string html = "<!DOCTYPE html>\n<html lang=\"uk\"><head><meta charset=\"utf-8\">"
                       "<title>Стан токенів на " +
        Escaped(report.day) + "</title><style>" + Style + "</style></head><body>\n<h1>Стан токенів на " +
        Escaped(report.day) + ": токенів " + std::to_string(report.tokens.size()) + "</h1>\n";
    for (const TReportToken& token : report.tokens) {
        // One soon certificate is enough to mark the token's section.
        const bool soon = std::any_of(token.certificates.begin(), token.certificates.end(),
                                      [](const TReportCertificate& certificate) { return Soon(certificate.daysLeft); });
        // A failed last run wins over soon, so a section gets one class at most besides "token".
        html += std::string("<section class=\"token") +
            (token.failed ? " failed"
                 : soon   ? " soon"
                          : "") +
            "\"><h2>Токен «" + Escaped(token.label) + "» (серійний номер " + Escaped(token.serial) + ")" +
            (token.failed ? "<span class=\"mark\">ПОМИЛКА</span>" : "") +
            "</h2>\n<p>Останній запуск: " + Escaped(RunText(token.lastRun)) + "</p>\n";
        // A token without recorded certificates gets a line instead of an empty table.
        if (token.certificates.empty()) {
            html += "<p>Сертифікати не записано в журнал</p>";
        } else {
            html += "<table><tr><th>Ключ</th><th>Сертифікат</th><th>Діє до</th><th>Залишилось</th></tr>\n";
            // Each certificate row shows the bar and then the same day wording as the text report.
            for (const TReportCertificate& certificate : token.certificates)
                html += "<tr><td>" + Escaped(certificate.keyLabel) + "</td><td>" + Escaped(certificate.subject) +
                    "</td><td>" + Escaped(certificate.notAfter) + "</td><td>" + Bar(certificate.daysLeft) + " " +
                    Escaped(DaysLeftText(certificate.daysLeft)) + "</td></tr>\n";
            html += "</table>";
        }
        html += "</section>\n";
    }
    if (!report.unread.empty()) {
        // Unread lines get their own section, after every token.
        html += "<section class=\"unread\"><h2>Не прочитано рядків журналу: " + std::to_string(report.unread.size()) +
            "</h2><ul>\n";
        for (const TUnreadLine& line : report.unread)
            html += "<li>" + Escaped(UnreadText(line)) + "</li>\n";
        html += "</ul></section>\n";
    }
    return html + "</body></html>\n";
}
