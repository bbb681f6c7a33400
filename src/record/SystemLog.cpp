// SPDX-License-Identifier: Apache-2.0
#include "record/SystemLog.h"

#include "common/Utf8Text.h"

namespace {
// The text's lines, joined into one: a log entry is one line.
std::string OneLine(const std::string& text)
{
    std::string line, piece;
    for (char c : text + '\n') {
        if (c != '\r' && c != '\n') {
            piece += c;
        } else if (!piece.empty()) {
            line += (line.empty() ? "" : "; ") + piece;
            piece.clear();
        }
    }
    return line;
}
}  // namespace

bool RunFailed(const TRunOutcome& outcome)
{
    return outcome.status == 1 || !outcome.error.empty();
}

std::string SystemLogLine(const std::string& text)
{
    return EscapeControlCharacters(OneLine(text));
}

std::string RunOutcomeText(const TRunOutcome& outcome)
{
    // A label's own line end is shown, not taken as the end of one of the error's lines.
    std::string text = "Запис сертифікатів на токен «" + EscapeControlCharacters(outcome.tokenLabel) +
        "» (серійний номер " + EscapeControlCharacters(outcome.tokenSerial) + "), користувач " +
        (outcome.user.empty() ? "?" : EscapeControlCharacters(outcome.user)) + ": записано " +
        std::to_string(outcome.written) + ", не записано " + std::to_string(outcome.notWritten) + ", код завершення " +
        std::to_string(outcome.status) + ".";
    // The error's own text may begin with the word already.
    if (const std::string error = SystemLogLine(outcome.error); error.starts_with("Помилка"))
        text += " " + error;
    else if (!error.empty())
        text += " Помилка: " + error;
    return text;
}

void ReportToSystemLog(const TRunOutcome& outcome)
{
    SendToSystemLog(RunFailed(outcome) ? TLogSeverity::Error : TLogSeverity::Notice, RunOutcomeText(outcome));
}

void WarnInSystemLog(const std::string& text)
{
    SendToSystemLog(TLogSeverity::Warning, SystemLogLine(text));
}
