/*
 * Turns the last recorded return value into text through RVToString.
 */
#include "token/Pkcs11Api.h"

#include "token/TokenOps.h"

std::string TPKCS11API::LastRVString() const
{
    return RVToString(FLastRV);
}
