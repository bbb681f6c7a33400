// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "p11/Cryptoki.h"

// One attribute with a value of its own, to be handed to the module.
class TPKCS11Attribute {
public:
    explicit TPKCS11Attribute(CK_ATTRIBUTE_TYPE type) : FType(type) { }

    CK_ATTRIBUTE_TYPE AttributeType() const { return FType; }
    const TBytes& Value() const { return FValue; }

    void SetValueAsNumber(CK_ULONG value);
    void SetValueAsObjClass(CK_OBJECT_CLASS value) { SetValueAsNumber(value); }
    void SetValueAsBoolean(bool value);
    void SetValueAsString(const std::string& value);
    void SetValueAsByteArray(const TBytes& value);

    // The module's view of this attribute; valid while the attribute is unchanged.
    CK_ATTRIBUTE Raw();

private:
    CK_ATTRIBUTE_TYPE FType;
    TBytes FValue;
};

// Attributes in the order they were added.
class TPKCS11AttributeTemplate {
public:
    TPKCS11Attribute& Add(CK_ATTRIBUTE_TYPE type);
    const std::vector<TPKCS11Attribute>& Attributes() const { return FAttributes; }
    // The module's view of the template; valid while the template is unchanged.
    std::vector<CK_ATTRIBUTE> Raw();

private:
    std::vector<TPKCS11Attribute> FAttributes;
};
