// SPDX-License-Identifier: Apache-2.0
#include "record/SystemLog.h"

#include <windows.h>

#include "common/WideText.h"

namespace {
// The one message of the message table in tokencert.exe's resources, "%1": the text as given.
constexpr DWORD kOutcomeEvent = 1;
}  // namespace

void SendToSystemLog(TLogSeverity severity, const std::string& line)
{
    const HANDLE source = RegisterEventSourceW(nullptr, L"tokencert");
    if (source == nullptr)
        return;
    const WORD type = severity == TLogSeverity::Error ? EVENTLOG_ERROR_TYPE
        : severity == TLogSeverity::Warning           ? EVENTLOG_WARNING_TYPE
                                                      : EVENTLOG_INFORMATION_TYPE;
    const std::wstring text = Widen(line);
    const wchar_t* strings[] = {text.c_str()};
    ReportEventW(source, type, 0, kOutcomeEvent, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}
