// SPDX-License-Identifier: Apache-2.0
#include <cstdio>
#include <string>

#include "p11/TokenError.h"

std::string RVToString(CK_RV rv)
{
    switch (rv) {
#define CRYPTOKI_RETURN_NAME(name, value)                                                                              \
    case name: return #name;
        CRYPTOKI_RETURN_VALUES(CRYPTOKI_RETURN_NAME)
#undef CRYPTOKI_RETURN_NAME
    }
    return "0x" + RVToHex(rv);
}

std::string RVToHex(CK_RV rv)
{
    // A 64-bit CK_ULONG may carry bits above the 32 the interface defines; they are not shown.
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(rv & 0xFFFFFFFFUL));
    return text;
}

ETokenError ETokenError::Refused(const char* function, CK_RV rv)
{
    return ETokenError(std::string(function) + ": " + RVToString(rv), rv, function);
}
