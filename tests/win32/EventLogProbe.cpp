// SPDX-License-Identifier: Apache-2.0
// Reports one run that wrote and one that failed to the Application event log, for
// event-log-checks to watch under Wine.
#include "record/SystemLog.h"

int wmain()
{
    ReportToSystemLog({"Probe-Token", "SN-42", 2, 0, 0, "", "probe"});
    ReportToSystemLog({"Probe-Token", "SN-42", 0, 1, 1, "Probe-Error", "probe"});
    return 0;
}
