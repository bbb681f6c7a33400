// SPDX-License-Identifier: Apache-2.0
#include "p11/P11KitRegistry.h"

// Windows has no p11-kit: no proxy is ever chosen there.
TP11KitStart StartP11KitRegistry()
{
    return {{}, "p11-kit is not available on Windows"};
}
