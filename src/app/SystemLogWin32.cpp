// SPDX-License-Identifier: Apache-2.0
#include "app/SystemLog.h"

#include <windows.h>

#include "common/WideText.h"

namespace {
// The one message of the message table in tokencert.exe's resources, "%1": the text as given.
constexpr DWORD kOutcomeEvent = 1;
}

void ReportToSystemLog(const TRunOutcome& outcome)
{
    const HANDLE source = RegisterEventSourceW(nullptr, L"tokencert");
    if (source == nullptr)
        return;
    const std::wstring text = Widen(RunOutcomeText(outcome));
    const wchar_t* strings[] = {text.c_str()};
    ReportEventW(source, RunFailed(outcome) ? EVENTLOG_ERROR_TYPE : EVENTLOG_INFORMATION_TYPE, 0, kOutcomeEvent,
                 nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}
