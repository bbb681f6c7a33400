// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "p11/Pkcs11Api.h"
#include "p11/Pkcs11Attribute.h"

class TPin;

// One object on the token, reached through the session that found or made it.
class TPKCS11Object : public TPKCS11API {
public:
    TPKCS11Object(const CK_FUNCTION_LIST& functions, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE handle)
        : TPKCS11API(functions), FSession(session), FHandle(handle)
    {
    }

    CK_OBJECT_HANDLE Handle() const { return FHandle; }
    // The values of types, in order; none where the object has no such attribute or keeps it
    // secret. One call for the lengths and one for the values, or one call per attribute
    // when the module does not answer the batch properly. Other refusals raise. With
    // sizeHint, a first call offers that many bytes for each value, which saves the call for
    // the lengths when all values are there and fit.
    [[nodiscard]] std::vector<std::optional<TBytes>> GetAttributes(const std::vector<CK_ATTRIBUTE_TYPE>& types,
                                                                   std::size_t sizeHint = 0);
    // One call offering sizeHint bytes for each value: the values, none where the module
    // marks one unavailable (absent, secret, or longer than offered: the caller tells which);
    // nothing when the module did not answer every value.
    [[nodiscard]] std::optional<std::vector<std::optional<TBytes>>>
    ReadAtOnce(const std::vector<CK_ATTRIBUTE_TYPE>& types, std::size_t sizeHint);
    // The value of type; empty when the object has none.
    TBytes GetAttributeAsBytes(CK_ATTRIBUTE_TYPE type);
    // True when every attribute of expected reads back exactly so; one call.
    [[nodiscard]] bool HasValues(TPKCS11AttributeTemplate& expected);
    void SetAttribute(TPKCS11Attribute& attribute);

private:
    [[nodiscard]] std::optional<TBytes> ReadOne(CK_ATTRIBUTE_TYPE type);

    CK_SESSION_HANDLE FSession;
    CK_OBJECT_HANDLE FHandle;
};

// The number at the start of an attribute value; 0 when it is shorter than a CK_ULONG.
CK_ULONG AttributeNumber(const TBytes& value);

// A session on a token; closed when the object goes, unless closed before.
class TPKCS11Session : public TPKCS11API {
public:
    TPKCS11Session(const CK_FUNCTION_LIST& functions, CK_SESSION_HANDLE handle);
    ~TPKCS11Session();
    TPKCS11Session(const TPKCS11Session&) = delete;
    TPKCS11Session& operator=(const TPKCS11Session&) = delete;

    CK_SESSION_HANDLE Handle() const { return FHandle; }
    // C_CloseSession's answer; the session counts as closed either way.
    [[nodiscard]] CK_RV CloseSession();
    // True when the session is in a user or SO state; false when the module cannot tell.
    bool GetLoggedIn();
    // C_Login's answer: a refused PIN is an outcome for the caller, not an error. A null pin
    // calls it without a PIN, which the reader's own keypad then asks for. Raises
    // EPinNotEncodable, before any call, for a PIN the token cannot be given.
    [[nodiscard]] CK_RV Login(CK_USER_TYPE userType, const TPin* pin);

    // The objects that match filter (all objects for an empty one), many handles per call.
    std::vector<TPKCS11Object> FindObjects(TPKCS11AttributeTemplate& filter);
    // The object with handle, as this session reaches it.
    TPKCS11Object Object(CK_OBJECT_HANDLE handle) const { return TPKCS11Object(Functions(), FHandle, handle); }
    TPKCS11Object CreateObject(TPKCS11AttributeTemplate& attributes);
    void DestroyObject(const TPKCS11Object& object);

private:
    CK_SESSION_HANDLE FHandle;
    bool FOpen = true;
};
