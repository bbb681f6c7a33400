// SPDX-License-Identifier: Apache-2.0
#include "host/DeferredStop.h"

// Windows has none of these signals; a console's Ctrl+C is not held back.
TDeferredStop::TDeferredStop() = default;
TDeferredStop::~TDeferredStop() = default;

bool TDeferredStop::Requested()
{
    return false;
}
