// SPDX-License-Identifier: Apache-2.0
#include "record/RunRecord.h"

#include <ctime>
#include <random>

#include "record/JsonObject.h"
#include "record/ThisMachine.h"
#include "common/Version.h"

namespace {
// Draws two 32-bit words from std::random_device and splits each into four bytes, giving eight
// bytes that HexDigits turns into the run's text.
std::string RandomRunId()
{
    std::random_device source;
    TBytes id;
    for (int i = 0; i < 2; ++i) {
        const auto word = source();
        // Shifts 0, 8, 16 and 24 take the word's bytes lowest first, and the cast to std::uint8_t
        // keeps only the low eight bits of each.
        for (int shift = 0; shift < 32; shift += 8)
            id.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    return HexDigits(id, true);
}
}  // namespace

// The run's text is drawn once per TRunRecord, so each line this object writes carries the same
// "run", across every token it starts and ends.
TRunRecord::TRunRecord(const std::string& path, TAppendUse use) : FFile(path, use), FRun(RandomRunId()) { }

void TRunRecord::MoveTo(const std::string& path)
{
    // The record always goes on as Private, whatever use the constructor got; FRun and FToken are
    // untouched, so the lines after the move keep the same run and token.
    FFile.MoveTo(path, TAppendUse::Private);
}

namespace {
TJsonObject& DaysLeft(TJsonObject& line, const std::optional<long>& days)
{
    // A missing count is written as null rather than left out, so every certificate line has a
    // "daysLeft" key.
    return days ? line.Number("daysLeft", *days) : line.Null("daysLeft");
}

// Shared by PinRefused and Error, so both kinds of line carry the same fields: step, rv, rvName
// and text.
TJsonObject& Refusal(TJsonObject& line, const TRecordError& error)
{
    line.Text("step", error.step);
    // rv is null when the module gave no CK_RV; otherwise it is written as a signed 64-bit number.
    if (error.rv)
        line.Number("rv", static_cast<std::int64_t>(*error.rv));
    else
        line.Null("rv");
    return line.Text("rvName", error.rvName).Text("text", error.text);
}
}  // namespace

// Builds the head of every line: the time is read anew for each line, then the run's text and the
// event's name; the token is named only while FToken is set, that is between Start and End.
TJsonObject TRunRecord::Event(const char* name) const
{
    TJsonObject line;
    line.Text("time", LocalTimeText(std::time(nullptr))).Text("run", FRun).Text("event", name);
    if (FToken)
        line.Text("tokenLabel", FToken->tokenLabel).Text("tokenSerial", FToken->tokenSerial);
    return line;
}

void TRunRecord::Start(const TRecordStart& start)
{
    // FToken is set before Event runs, so the start line itself already names the token.
    FToken = start;
    FFile.Append(Event("start")
                     .Text("host", HostName())
                     .Text("user", UserName())
                     .Text("version", TOKENCERT_VERSION)
                     .Text("module", start.module)
                     .Text("moduleFrom", start.moduleFrom)
                     .Text("tokenModel", start.tokenModel)
                     .Text("folder", start.folder)
                     .Flag("planOnly", start.planOnly)
                     .Line());
}

void TRunRecord::Certificate(const TRecordCertificate& certificate)
{
    TJsonObject line = Event("certificate");
    line.Text("keyLabel", certificate.keyLabel)
        .Hex("keyId", certificate.keyId)
        .Text("subject", certificate.subject)
        .Hex("serialNumber", certificate.serialNumber)
        .Text("notBefore", certificate.notBefore)
        .Text("notAfter", certificate.notAfter);
    FFile.Append(DaysLeft(line, certificate.daysLeft).Line());
}

void TRunRecord::Warning(const TRecordWarning& warning)
{
    FFile.Append(Event("warning").Text("keyLabel", warning.keyLabel).Text("text", warning.text).Line());
}

void TRunRecord::PinRefused(const TRecordError& error)
{
    TJsonObject line = Event("pin-refused");
    FFile.Append(Refusal(line, error).Line());
}

void TRunRecord::PinCancelled(const std::string& text)
{
    FFile.Append(Event("pin-cancelled").Text("text", text).Line());
}

void TRunRecord::Decision(const TRecordDecision& decision)
{
    FFile.Append(Event("decision")
                     .Text("keyLabel", decision.keyLabel)
                     .Hex("keyId", decision.keyId)
                     .Text("file", decision.file)
                     .Text("subject", decision.subject)
                     .Hex("serialNumber", decision.serialNumber)
                     .Text("notBefore", decision.notBefore)
                     .Text("notAfter", decision.notAfter)
                     .Text("decision", decision.decision)
                     .Text("reason", decision.reason)
                     .Line());
}

void TRunRecord::Write(const TRecordWrite& write)
{
    FFile.Append(Event("write")
                     .Text("keyLabel", write.keyLabel)
                     .Hex("oldId", write.oldId)
                     .Hex("newId", write.newId)
                     .Flag("keptId", write.keptId)
                     .Text("keptWhy", write.keptWhy)
                     .Text("savedFile", write.savedFile)
                     .Line());
}

void TRunRecord::Error(const TRecordError& error)
{
    TJsonObject line = Event("error");
    FFile.Append(Refusal(line, error).Line());
}

void TRunRecord::End(const TRunOutcome& outcome)
{
    // FToken is cleared first so that Event adds no token fields; the end line takes them from the
    // outcome instead, and the object does not get "tokenLabel" and "tokenSerial" twice.
    FToken.reset();
    FFile.Append(Event("end")
                     .Text("tokenLabel", outcome.tokenLabel)
                     .Text("tokenSerial", outcome.tokenSerial)
                     .Number("written", static_cast<std::int64_t>(outcome.written))
                     .Number("notWritten", static_cast<std::int64_t>(outcome.notWritten))
                     .Number("status", outcome.status)
                     .Text("error", outcome.error)
                     .Line());
}
