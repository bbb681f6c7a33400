// SPDX-License-Identifier: Apache-2.0
#include "app/SystemLog.h"

#include <syslog.h>

void ReportToSystemLog(const TRunOutcome& outcome)
{
    // The log is opened and closed around this one entry, and LOG_PID adds the process id.
    openlog("tokencert", LOG_PID, LOG_USER);
    syslog(RunFailed(outcome) ? LOG_ERR : LOG_NOTICE, "%s", RunOutcomeText(outcome).c_str());
    closelog();
}
