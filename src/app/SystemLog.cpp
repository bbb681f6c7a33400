// SPDX-License-Identifier: Apache-2.0
#include "app/SystemLog.h"

namespace {
// The error's lines, joined into one: a log entry is one line.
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
}

bool RunFailed(const TRunOutcome& outcome)
{
    return outcome.status == 1 || !outcome.error.empty();
}

std::string RunOutcomeText(const TRunOutcome& outcome)
{
    std::string text = "Запис сертифікатів на токен «" + outcome.tokenLabel + "» (серійний номер " +
                       outcome.tokenSerial + "), користувач " + (outcome.user.empty() ? "?" : outcome.user) +
                       ": записано " + std::to_string(outcome.written) + ", не записано " +
                       std::to_string(outcome.notWritten) + ", код завершення " + std::to_string(outcome.status) + ".";
    // The error's own text may begin with the word already.
    if (const std::string error = OneLine(outcome.error); error.starts_with("Помилка"))
        text += " " + error;
    else if (!error.empty())
        text += " Помилка: " + error;
    return text;
}
