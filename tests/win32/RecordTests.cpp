// SPDX-License-Identifier: Apache-2.0
// The run's record on Windows: lines appended to what is there, a line cut short ended first,
// and the text when the file cannot be opened or is a folder.
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "WinTestSupport.h"
#include "app/FileErrorText.h"
#include "record/RunRecord.h"

namespace {
// Binary mode keeps any "\r" in the text, so the check below can see it.
std::string FileText(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void RecordAppends()
{
    const std::wstring path = fixtures.Path(L"запис.jsonl");
    // Each record is destroyed at the end of its pass, so the second run opens a file that already
    // holds the first run's line.
    for (int run = 0; run < 2; ++run) {
        TRunRecord record(Utf8(path));
        record.End({"Токен", "01", 1, 0, 0, "", ""});
    }
    const std::string text = FileText(path);
    const std::string end =
        R"(,"event":"end","tokenLabel":"Токен","tokenSerial":"01","written":1,"notWritten":0,"status":0,"error":""})";
    const std::size_t first = text.find(end + "\n");
    // The second match must end exactly at the file's end. For a 10-byte end text that is a match
    // at size - 11, since its LF follows.
    Expect(first != std::string::npos && text.find(end + "\n", first + 1) == text.size() - end.size() - 1 &&
               text.find('\r') == std::string::npos,
           "two runs' end lines, each ending in LF alone: " + text);
}
WIN_TEST("the record appends each run's lines to the file", RecordAppends);

void RecordCannotOpen()
{
    // The folder "немає" does not exist, which Windows reports as path not found, code 3.
    const std::string path = Utf8(fixtures.Path(L"немає\\run.jsonl"));
    try {
        TRunRecord record(path);
        // Reached only when the constructor does not throw.
        Expect(false, "opened " + path);
    } catch (const THostFileError& error) {
        Expect(FileErrorText(error) ==
                   "Не вдалося відкрити для дописування журнал " + path + ": шлях не знайдено (код 3)",
               FileErrorText(error));
    }
}
WIN_TEST("a record that cannot be opened is named", RecordCannotOpen);

void RecordEndsALineCutShort()
{
    const std::wstring path = fixtures.Path(L"обірваний.jsonl");
    const std::string cut = "{\"time\":\"2026-12-17T14:05:09+02:00\",\"ru";
    // The temporary stream writes the partial line with no newline and closes at the end of the
    // statement.
    std::ofstream(path.c_str(), std::ios::binary) << cut;
    {
        TRunRecord record(Utf8(path));
        record.End({"Токен", "01", 1, 0, 0, "", "anna"});
    }
    const std::string text = FileText(path);
    // The record must add an LF after the cut text before its own line.
    Expect(text.starts_with(cut + "\n{\"time\":") && text.ends_with("}\n"), "the next line starts on its own: " + text);
}
WIN_TEST("a line cut short is ended before the next", RecordEndsALineCutShort);

void RecordRefusesAFolder()
{
    // An empty name gives the fixtures' folder itself.
    const std::string path = Utf8(fixtures.Path(L""));
    try {
        TRunRecord record(path);
        Expect(false, "opened " + path);
    } catch (const THostFileError& error) {
        Expect(error.Fault() == TFileFault::NotAFile &&
                   FileErrorText(error) ==
                       "Не вдалося відкрити для дописування журнал " + path + ": це не звичайний файл",
               FileErrorText(error));
    }
}
WIN_TEST("a folder is no record", RecordRefusesAFolder);
}  // namespace
