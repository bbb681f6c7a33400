// SPDX-License-Identifier: Apache-2.0
// The office report over the records of two PCs: one written by a real run on a SoftHSM2 token,
// one holding a token whose last run failed, a token whose certificate runs out in five days
// (its label made of what HTML and spreadsheets would take for their own) and a torn line.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "Program.h"
#include "TestToken.h"
#include "record/ThisMachine.h"

namespace {
using Args = std::vector<std::string>;

// The label holds a spreadsheet formula, an HTML tag and an ampersand; each report form must show
// it as plain text.
const std::string HostileLabel = R"(=HYPERLINK("x") <i>Каса</i> & co)";

// Today's UTC date moved by days, YYYY-MM-DD.
std::string DateIn(int days)
{
    // Whole days are added as seconds; 86400L keeps the product in long, so DateIn(400) is
    // 34,560,000 seconds ahead.
    const std::time_t moment = std::time(nullptr) + days * 86400L;
    char text[16];
    // %F gives YYYY-MM-DD, ten characters plus the terminator, which fits in 16.
    std::strftime(text, sizeof text, "%F", std::gmtime(&moment));
    return text;
}

class OfficeReport : public ::testing::Test {
public:
    void SetUp() override
    {
        // Two keys of different algorithms each get a new certificate valid 400 days, placed in
        // the token's folder.
        token.AddKeyWithOldCert("rsa2048", "k1", "01");
        token.AddKeyWithOldCert("ec256", "k2", "02");
        token.Issue("k1", token.Folder() + "/k1.cer", 400);
        token.Issue("k2", token.Folder() + "/k2.cer", 400);
        // A real run writes both certificates and logs to pc1 through /l.
        const TProgramResult written =
            RunProgram({"/c", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/p", TTestToken::Pin, "/l", pc1});
        ASSERT_EQ(written.status, 0) << written.err;

        // A fixed +02:00 offset so the report's expected text can repeat the time exactly.
        const std::string yesterday = DateIn(-1) + "T08:00:00+02:00";
        std::ofstream(pc2, std::ios::binary)
            << R"({"time":")" << yesterday << R"(","run":"R2","event":"start","tokenLabel":"Склад","tokenSerial":"S2",)"
            << R"("host":"pc-2","user":"olena","folder":"\\\\srv\\certs","planOnly":false})"
            << "\n"
            << R"({"time":")" << yesterday
            << R"(","run":"R2","event":"certificate","tokenLabel":"Склад","tokenSerial":"S2",)"
            << R"("keyLabel":"k1","subject":"Олена","notAfter":")" << DateIn(200) << R"(","daysLeft":201})"
            << "\n"
            << R"({"time":")" << yesterday << R"(","run":"R2","event":"end","tokenLabel":"Склад","tokenSerial":"S2",)"
            << R"("written":0,"notWritten":1,"status":1,"error":"Помилка: Неправильний ПІН-код"})"
            << "\n"
            << R"({"time":")" << yesterday
            << R"(","run":"R3","event":"start","tokenLabel":"=HYPERLINK(\"x\") <i>Каса</i> & co",)"
            << R"("tokenSerial":"S3","host":"pc-2","user":"olena","planOnly":false})"
            << "\n"
            << R"({"time":"2026-12-1)"
            << "\n"
            << R"({"time":")" << yesterday
            << R"(","run":"R3","event":"certificate","tokenLabel":"=HYPERLINK(\"x\") <i>Каса</i> & co",)"
            << R"("tokenSerial":"S3","keyLabel":"Підпис","subject":"Каса","notAfter":")" << DateIn(5) << R"("})"
            << "\n"
            << R"({"time":")" << yesterday
            << R"(","run":"R3","event":"end","tokenLabel":"=HYPERLINK(\"x\") <i>Каса</i> & co",)"
            << R"("tokenSerial":"S3","written":0,"notWritten":0,"status":2,"error":""})"
            << "\n";
    }

    // What report-read makes of file.
    static std::string Read(const char* mode, const std::string& file)
    {
        // Runs the report-read helper in the given mode on the file, merging its errors into the
        // captured output.
        return Capture(std::string(TOKENCERT_REPORT_READ) + " " + mode + " " + Quoted(file) + " 2>&1");
    }

    TTestToken token;
    TTempDir temp;
    std::string pc1 = temp.File("pc1.jsonl").string(), pc2 = temp.File("pc2.jsonl").string();
};

TEST_F(OfficeReport, TextPutsTheFailedTokenFirstThenTheSoonestEndAndNamesTheTornLine)
{
    // Without /o the report goes to standard output as text.
    const TProgramResult report = RunProgram({"/report", pc1, pc2});

    EXPECT_EQ(report.status, 0) << report.err;
    const std::string& text = report.out;
    // Finding the three headings fixes the order: the failed token first, then the one ending
    // soonest, then the one written by the real run.
    const std::size_t failed = text.find("Токен «Склад» (серійний номер S2) — ПОМИЛКА\n"),
                      expiring = text.find("Токен «" + HostileLabel + "» (серійний номер S3)\n"),
                      written = text.find("Токен «tokencert» (серійний номер ");
    ASSERT_NE(failed, std::string::npos) << text;
    ASSERT_NE(expiring, std::string::npos) << text;
    ASSERT_NE(written, std::string::npos) << text;
    EXPECT_LT(failed, expiring);
    EXPECT_LT(expiring, written);
    // Days left come from notAfter and today: R2 logs daysLeft 201 yet shows 200, and R3 logs none
    // and still shows 5.
    for (
        const std::string& part : {
            "  Останній запуск: " + DateIn(-1) +
                "T08:00:00+02:00, ПК pc-2, користувач olena, код завершення 1, причина: Помилка: Неправильний ПІН-код\n",
            "  Ключ «k1»: «Олена», діє до " + DateIn(200) + " (ще 200 днів)\n",
            "  Ключ «Підпис»: «Каса», діє до " + DateIn(5) + " (ще 5 днів)\n",
            ", ПК " + HostName() + ", користувач " + UserName() + ", код завершення 0\n",
            "  Ключ «k1»: «k1», діє до " + DateIn(400) + " (ще 400 днів)\n",
            "Не прочитано рядків журналу: 1\n  " + pc2 + ", рядок 5: не рядок JSON\n",
        })
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n--- in ---\n" << text;
    // The torn line is named on standard error too, while the status stays 0.
    EXPECT_EQ(report.err, "Не прочитано: " + pc2 + ", рядок 5: не рядок JSON\n");
}

TEST_F(OfficeReport, CsvReadsBackAsATableWithFormulasDisarmed)
{
    const std::string csv = temp.File("report.csv").string();

    // The .csv suffix of /o picks the CSV form, and nothing goes to standard output.
    const TProgramResult report = RunProgram({"/report", pc1, pc2, "/o", csv});

    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.out, "");
    // report-read prints each row with its cells joined by " | ".
    const std::string rows = Read("csv", csv);
    const std::string header = "Мітка токена | Серійний номер | Останній запуск | ПК | Користувач | Код завершення | "
                               "Помилка | Причина | Ключ | Сертифікат | Діє до | Днів залишилось\n";
    EXPECT_TRUE(rows.starts_with(header)) << rows;
    // The hostile label gains a leading apostrophe so a spreadsheet takes it as text; the error
    // column is так for R2, which logged an error, and ні for R3, whose error is empty.
    for (const std::string& row : {
             "Склад | S2 | " + DateIn(-1) +
                 "T08:00:00+02:00 | pc-2 | olena | 1 | так | Помилка: Неправильний ПІН-код | "
                 "k1 | Олена | " +
                 DateIn(200) + " | 200\n",
             "'" + HostileLabel + " | S3 | " + DateIn(-1) +
                 "T08:00:00+02:00 | pc-2 | olena | 2 | ні |  | Підпис | Каса | " + DateIn(5) + " | 5\n",
         })
        EXPECT_NE(rows.find(row), std::string::npos) << row << "\n--- in ---\n" << rows;
    // Five newlines: the header plus one row for each of four certificates, k1 and k2 from pc1 and
    // one each from R2 and R3.
    EXPECT_EQ(Occurrences(rows, "\n"), 5u) << "a header and a row per certificate: " << rows;
}

TEST_F(OfficeReport, HtmlIsOnePageThatLoadsNothingAndShowsTheLabelAsText)
{
    const std::string html = temp.File("report.html").string();

    const TProgramResult report = RunProgram({"/report", pc1, pc2, "/o", html});

    EXPECT_EQ(report.status, 0) << report.err;
    // report-read renders the page as "tag" and "text" lines.
    const std::string page = Read("html", html);
    // None of these tags or attributes may appear, so the page loads nothing and the label's <i>
    // is never read as markup.
    for (const char* foreign :
         {"tag script", "tag link", "tag img", "tag iframe", "tag object", "tag i", " src=", " href="})
        EXPECT_EQ(page.find(foreign), std::string::npos) << foreign << "\n--- in ---\n" << page;
    EXPECT_NE(page.find("text Токен «" + HostileLabel + "» (серійний номер S3)\n"), std::string::npos) << page;
    // Each token gets one section whose class marks it failed, soon or neither.
    EXPECT_EQ(Occurrences(page, "tag section class=token failed\n"), 1u) << page;
    EXPECT_EQ(Occurrences(page, "tag section class=token soon\n"), 1u) << page;
    EXPECT_EQ(Occurrences(page, "tag section class=token\n"), 1u) << page;
    // The bar's width is the share of a year left: five days of 365 give 1%.
    EXPECT_EQ(Occurrences(page, "tag div class=soon style=width:1%\n"), 1u) << "five days of a year: " << page;
    EXPECT_NE(page.find("text ПОМИЛКА\n"), std::string::npos) << page;
    EXPECT_NE(page.find("text " + pc2 + ", рядок 5: не рядок JSON\n"), std::string::npos) << page;
}

TEST_F(OfficeReport, WhatCannotBeReadOrWrittenIsNamed)
{
    const struct {
        const char* name;
        Args params;
        int status;
        std::string err;
    } cases[] = {
        {"no record", {"/report"}, 1, "Не вказано жодного журналу.\n"},
        {"unknown form",
         {"/report", pc1, "/o", temp.File("report.txt").string()},
         1,
         "Файл звіту має закінчуватися на .html або .csv.\n"},
        {"missing record beside a good one",
         {"/report", pc1, temp.File("none.jsonl").string()},
         0,
         "Не прочитано: " + temp.File("none.jsonl").string() + ": файл не вдалося прочитати\n"},
        {"only a missing record",
         {"/report", temp.File("none.jsonl").string()},
         1,
         "Не прочитано: " + temp.File("none.jsonl").string() + ": файл не вдалося прочитати\n"},
        {"unwritable report",
         {"/report", pc1, "/o", temp.File("no/such/report.csv").string()},
         1,
         "Не вдалося записати звіт у файл " + temp.File("no/such/report.csv").string() + "\n"},
    };
    for (const auto& c : cases) {
        const TProgramResult report = RunProgram(c.params);
        EXPECT_EQ(report.status, c.status) << c.name;
        // starts_with, since more text may follow the named message.
        EXPECT_TRUE(report.err.starts_with(c.err)) << c.name << ": " << report.err;
    }
}
}  // namespace
