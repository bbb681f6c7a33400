// SPDX-License-Identifier: Apache-2.0
#include "common/Bytes.h"

bool SameBytes(const TBytes& a, const TBytes& b)
{
    return a == b;
}
