#include "common/Bytes.h"

bool SameBytes(const TBytes& a, const TBytes& b)
{
    return a == b;
}
