// SPDX-License-Identifier: Apache-2.0
#include "app/PinSource.h"

#include "app/PinList.h"
#include "common/Pin.h"

void TCommandLinePin::LoginOver()
{
    // Only a once-only PIN is cleared; any other stays for later logins.
    if (FOnceOnly)
        FPin.Clear();
}

const TPin* TPinListLine::GivenPin()
{
    // Position -1 means the list holds no token here, so the list is not searched.
    return FPosition >= 0 ? FList.PinFor(FEntries, FPosition) : nullptr;
}
