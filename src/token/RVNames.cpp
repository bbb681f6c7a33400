/*
 * Maps a return value to its standard name through the cases that CRYPTOKI_RETURN_VALUES expands
 * into.
 */
#include <cstdio>
#include <string>

#include "token/TokenOps.h"

std::string RVToString(CK_RV rv)
{
    switch (rv) {
#define CRYPTOKI_RETURN_NAME(name, value) \
    case name:                            \
        return #name;
        CRYPTOKI_RETURN_VALUES(CRYPTOKI_RETURN_NAME)
#undef CRYPTOKI_RETURN_NAME
    }
    char text[16];
    // A value not in the list prints as eight hex digits, for example 0x1A5 becomes "0x000001A5".
    std::snprintf(text, sizeof text, "0x%08lX", rv);
    return text;
}
