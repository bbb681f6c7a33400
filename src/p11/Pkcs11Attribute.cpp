// SPDX-License-Identifier: Apache-2.0
#include "p11/Pkcs11Attribute.h"

#include <cstring>

// Stores the number in the machine's own width and byte order, which is how Cryptoki reads a
// CK_ULONG value; AttributeNumber reads it back the same way.
void TPKCS11Attribute::SetValueAsNumber(CK_ULONG value)
{
    FValue.resize(sizeof value);
    std::memcpy(FValue.data(), &value, sizeof value);
}

void TPKCS11Attribute::SetValueAsBoolean(bool value)
{
    // A single byte, the size of a CK_BBOOL.
    FValue.assign(1, value ? CK_TRUE : CK_FALSE);
}

void TPKCS11Attribute::SetValueAsString(const std::string& value)
{
    FValue.assign(value.begin(), value.end());
}

void TPKCS11Attribute::SetValueAsByteArray(const TBytes& value)
{
    FValue = value;
}

CK_ATTRIBUTE TPKCS11Attribute::Raw()
{
    // An empty value goes to the module as a null pointer with length 0; otherwise the pointer
    // aims into FValue, so any later Set call can leave it dangling.
    return CK_ATTRIBUTE{FType, FValue.empty() ? nullptr : FValue.data(), static_cast<CK_ULONG>(FValue.size())};
}

TPKCS11Attribute& TPKCS11AttributeTemplate::Add(CK_ATTRIBUTE_TYPE type)
{
    return FAttributes.emplace_back(type);
}

std::vector<CK_ATTRIBUTE> TPKCS11AttributeTemplate::Raw()
{
    std::vector<CK_ATTRIBUTE> raw;
    raw.reserve(FAttributes.size());
    // Taken by reference so that each pointer aims into the stored attribute, not into a copy that
    // dies with the loop.
    for (TPKCS11Attribute& attribute : FAttributes)
        raw.push_back(attribute.Raw());
    return raw;
}
