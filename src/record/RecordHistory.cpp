// SPDX-License-Identifier: Apache-2.0
#include "record/RecordHistory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "record/JsonRead.h"

namespace {
using TLine = std::map<std::string, TJsonValue>;

// Empty both for a missing key and for a member that is not text, so callers see no difference
// between those and an empty text.
std::string TextOf(const TLine& line, const std::string& key)
{
    const auto member = line.find(key);
    return member != line.end() && member->second.kind == TJsonValue::TKind::Text ? member->second.text : std::string();
}

// Numbers and flags both count, a flag as 1 or 0, so planOnly may be written as true or as a
// number.
std::optional<double> NumberOf(const TLine& line, const std::string& key)
{
    const auto member = line.find(key);
    if (member == line.end() || member->second.kind == TJsonValue::TKind::Text ||
        member->second.kind == TJsonValue::TKind::Null)
        return std::nullopt;
    return member->second.number;
}

// Whole decimal digits of text from at, count of them; none when one is not a digit.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count)
{
    // All count digits must lie inside text: Digits("12:05", 3, 2) gives 5, and Digits("1", 0, 2)
    // gives none.
    if (text.size() < at + count)
        return std::nullopt;
    int value = 0;
    for (char c : text.substr(at, count)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long DaysFromCivil(int year, int month, int day)
{
    // January and February count as months 13 and 14 of the year before, so each shifted year
    // starts in March and ends with the leap day. For 1970-01-01: year 1969, era 4, yearOfEra 369,
    // dayOfYear 306, dayOfEra 134685 + 92 - 3 + 306 = 135080, and 4 * 146097 + 135080 - 719468 =
    // 0.
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<long>(era) * 146097 + dayOfEra - 719468;
}

// "2026-12-17T14:05:09+02:00" in seconds since 1970 (UTC).
std::optional<long long> MomentOf(std::string_view time)
{
    const std::optional<long> day = DayOfDate(time.substr(0, 10));
    // Fields are read at fixed positions before any check; Digits already gives none for a
    // position past the end.
    const auto hour = Digits(time, 11, 2), minute = Digits(time, 14, 2), second = Digits(time, 17, 2);
    if (!day || time.size() < 20 || time[10] != 'T' || !hour || !minute || !second)
        return std::nullopt;
    // The line's own local time; the zone below turns it into UTC: 14:05:09+02:00 loses 7200
    // seconds and becomes 12:05:09 UTC.
    long long moment = *day * 86400LL + *hour * 3600 + *minute * 60 + *second;
    // The zone is everything after the seconds: "Z", or a sign and hh:mm in exactly six
    // characters.
    const std::string_view zone = time.substr(19);
    if (zone == "Z")
        return moment;
    const auto zoneHour = Digits(zone, 1, 2), zoneMinute = Digits(zone, 4, 2);
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !zoneHour || !zoneMinute)
        return std::nullopt;
    const long long offset = *zoneHour * 3600LL + *zoneMinute * 60;
    return zone[0] == '+' ? moment - offset : moment + offset;
}

// One run on one token as its lines tell it, in the order they were read.
struct TRunLines {
    std::string label, serial;
    std::size_t order = 0;  // when its start was read, among all runs
    // Set only by a start line, and reset by each later start of the same run on the same token.
    std::optional<TRecordedRun> run;
    // True once a certificate line or a write matching a planned renewal was seen.
    bool sawCertificates = false;
    std::map<std::string, TRecordedCertificate> certificates;
    std::map<std::string, TRecordedCertificate> planned;  // the renewals its plan chose
};

// File gathers the lines of every file into FRuns; Finish then picks, for each token, its latest
// run and the latest run that saw certificates. All files must be read before Finish, which moves
// FHistory out.
class THistoryReader {
public:
    void File(const std::string& file)
    {
        // The name's bytes go to the path through std::u8string, so they are taken as UTF-8.
        std::ifstream in(std::filesystem::path(std::u8string(file.begin(), file.end())), std::ios::binary);
        if (!in) {
            FHistory.unread.push_back({file, 0, TUnreadWhy::NoFile});
            return;
        }
        // Kept for one file only, so a run's token carries over only to later lines of the same
        // file.
        std::map<std::string, std::pair<std::string, std::string>> tokenOfRun;  // a record that names it on start only
        std::size_t number = 0;
        for (std::string text; std::getline(in, text);) {
            ++number;
            // Lines ended with CR LF read the same as those ended with LF.
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            if (text.empty())
                continue;
            // number counts empty lines as well, so it is the line's place in the file.
            if (const std::optional<TUnreadWhy> why = Line(text, tokenOfRun))
                FHistory.unread.push_back({file, number, *why});
        }
    }

    TRecordHistory Finish()
    {
        std::map<std::pair<std::string, std::string>, std::size_t> tokenAt;
        std::vector<const TRunLines*> latestRun, latestRead;
        for (const auto& entry : FRuns) {
            const TRunLines& lines = entry.second;  // a plain name: lambdas below take it
            if (!lines.run)
                continue;
            const auto token = std::make_pair(lines.label, lines.serial);
            auto [at, added] = tokenAt.emplace(token, FHistory.tokens.size());
            if (added) {
                FHistory.tokens.push_back({lines.label, lines.serial, {}, {}});
                latestRun.push_back(nullptr);
                latestRead.push_back(nullptr);
            }
            // Ranks by (counts, moment, order): with plansCount false, a plan-only run ranks below
            // any run that wrote, whatever its time, so a writing run at 10:00 beats a plan at
            // 11:00; for equal moments, the start read later wins.
            const auto later = [&](const TRunLines* than, bool plansCount) {
                const auto rank = [&](const TRunLines& run) {
                    return std::make_tuple(plansCount || !run.run->planOnly, run.run->moment, run.order);
                };
                return than == nullptr || rank(lines) > rank(*than);
            };
            // A plan (/n) is the last run only of a token that no run wrote to.
            if (later(latestRun[at->second], false))
                latestRun[at->second] = &lines;
            // Certificates come from the latest run that saw any, plan-only runs included.
            if (lines.sawCertificates && later(latestRead[at->second], true))
                latestRead[at->second] = &lines;
        }
        for (std::size_t i = 0; i < FHistory.tokens.size(); ++i) {
            // Each token's first run always beats nullptr, so every entry of latestRun holds a run
            // with its start.
            FHistory.tokens[i].lastRun = *latestRun[i]->run;
            if (latestRead[i])
                for (const auto& [label, certificate] : latestRead[i]->certificates)
                    FHistory.tokens[i].certificates.push_back(certificate);
        }
        return std::move(FHistory);
    }

private:
    std::optional<TUnreadWhy> Line(const std::string& text,
                                   std::map<std::string, std::pair<std::string, std::string>>& tokenOfRun)
    {
        const std::optional<TLine> line = ReadJsonObject(text);
        if (!line)
            return TUnreadWhy::NotJson;
        const std::string event = TextOf(*line, "event"), runId = TextOf(*line, "run");
        if (event.empty() || runId.empty())
            return TUnreadWhy::NotARunLine;
        // A line naming either token field sets the run's token, and the field it leaves out
        // becomes empty.
        if (line->contains("tokenLabel") || line->contains("tokenSerial"))
            tokenOfRun[runId] = {TextOf(*line, "tokenLabel"), TextOf(*line, "tokenSerial")};
        // A run with no token named yet in this file falls under an empty label and serial.
        const auto& [label, serial] = tokenOfRun[runId];
        // Runs are keyed by run id and token, so one run id on two tokens is kept as two runs.
        TRunLines& lines = FRuns[{runId, label, serial}];
        if (event == "start") {
            const std::string time = TextOf(*line, "time");
            const std::optional<long long> moment = MomentOf(time);
            if (!moment)
                return TUnreadWhy::BadTime;
            // A second start for the same run and token begins afresh: what was gathered is
            // dropped, and the run takes a new order.
            lines = TRunLines{label, serial, ++FOrder, TRecordedRun{}, false, {}, {}};
            lines.run->time = time;
            lines.run->moment = *moment;
            lines.run->host = TextOf(*line, "host");
            lines.run->user = TextOf(*line, "user");
            lines.run->planOnly = NumberOf(*line, "planOnly").value_or(0) != 0;
        } else if (!lines.run) {
            return std::nullopt;  // a run whose start is in no file read
        } else if (event == "certificate") {
            const std::string key = TextOf(*line, "keyLabel");
            lines.sawCertificates = true;
            // A later certificate line for the same key label replaces the earlier one.
            lines.certificates[key] = {key, TextOf(*line, "subject"), TextOf(*line, "notAfter")};
        } else if (event == "decision" && TextOf(*line, "decision") == "write") {
            const std::string key = TextOf(*line, "keyLabel");
            lines.planned[key] = {key, TextOf(*line, "subject"), TextOf(*line, "notAfter")};
        } else if (event == "write") {
            const std::string key = TextOf(*line, "keyLabel");
            // A planned renewal counts as a certificate only once a write line for its key
            // follows, and then with the subject and notAfter that the decision gave.
            if (const auto planned = lines.planned.find(key); planned != lines.planned.end()) {
                lines.sawCertificates = true;
                lines.certificates[key] = planned->second;
            }
        } else if (event == "end") {
            lines.run->ended = true;
            // A missing status reads as 1; a run with no end line keeps ended false.
            lines.run->status = static_cast<int>(NumberOf(*line, "status").value_or(1));
            lines.run->error = TextOf(*line, "error");
        }
        return std::nullopt;
    }

    TRecordHistory FHistory;
    std::map<std::tuple<std::string, std::string, std::string>, TRunLines> FRuns;
    std::size_t FOrder = 0;
};
}  // namespace

std::optional<long> DayOfDate(std::string_view date)
{
    const auto year = Digits(date, 0, 4), month = Digits(date, 5, 2), day = Digits(date, 8, 2);
    // Only the ranges 1 to 12 and 1 to 31 are checked, and DaysFromCivil counts on past a month's
    // end: 2026-02-31 gives the same day as 2026-03-03.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !year || !month || !day || *month < 1 || *month > 12 ||
        *day < 1 || *day > 31)
        return std::nullopt;
    return DaysFromCivil(*year, *month, *day);
}

TRecordHistory ReadRecords(const std::vector<std::string>& files)
{
    THistoryReader reader;
    // Files are read in the given order, and that order settles ties between starts at the same
    // moment.
    for (const std::string& file : files)
        reader.File(file);
    return reader.Finish();
}
