// SPDX-License-Identifier: Apache-2.0
#include "record/SystemLog.h"

#include <syslog.h>

void SendToSystemLog(TLogSeverity severity, const std::string& line)
{
    const int priority = severity == TLogSeverity::Error ? LOG_ERR
        : severity == TLogSeverity::Warning              ? LOG_WARNING
                                                         : LOG_NOTICE;
    // The log is opened and closed around each message, so no handle stays open between calls.
    openlog("tokencert", LOG_PID, LOG_USER);
    // "%s" passes line as data, so a percent sign in it is not read as a format directive.
    syslog(priority, "%s", line.c_str());
    closelog();
}
