#pragma once
#include <functional>
#include <optional>
#include <string>

#include "common/Bytes.h"
#include "token/Pkcs11Api.h"
#include "token/Pkcs11Attribute.h"

// One object on the token, reached through the session that found or made it.
class TPKCS11Object : public TPKCS11API {
public:
    TPKCS11Object(const CK_FUNCTION_LIST& functions, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE handle)
        : TPKCS11API(functions), FSession(session), FHandle(handle)
    {
    }

    CK_OBJECT_HANDLE Handle() const { return FHandle; }
    // The value of type; empty when it cannot be read.
    TBytes GetAttributeAsBytes(CK_ATTRIBUTE_TYPE type);
    // The value's bytes as text (UTF-8 on the token); empty when it cannot be read.
    std::string GetAttributeAsStr(CK_ATTRIBUTE_TYPE type);
    // The value's first CK_ULONG; 0 when it cannot be read or is shorter.
    CK_ULONG GetAttributeAsLong(CK_ATTRIBUTE_TYPE type);
    bool SetAttribute(TPKCS11Attribute& attribute);

private:
    CK_SESSION_HANDLE FSession;
    CK_OBJECT_HANDLE FHandle;
};

// A session on a token; closed when the object goes, unless closed before.
class TPKCS11Session : public TPKCS11API {
public:
    TPKCS11Session(const CK_FUNCTION_LIST& functions, CK_SESSION_HANDLE handle)
        : TPKCS11API(functions), FHandle(handle)
    {
    }
    ~TPKCS11Session();
    TPKCS11Session(const TPKCS11Session&) = delete;
    TPKCS11Session& operator=(const TPKCS11Session&) = delete;

    CK_SESSION_HANDLE Handle() const { return FHandle; }
    bool CloseSession();
    // True when C_GetSessionInfo succeeds and reports a user or SO state.
    bool GetLoggedIn();
    // C_Login's result. A null pin calls it without a PIN, which the reader's own keypad then asks for.
    CK_RV Login(CK_USER_TYPE userType, const std::string* pin);

    // The object search of an empty template, one handle per C_FindObjects call.
    bool FindObjectsInit();
    // The next object; none at the end of the search or when the module fails.
    std::optional<TPKCS11Object> FindNextObject();
    bool FindObjectsFinal();
    // Runs visit on every object of the session until it returns false, and closes the
    // search on every way out. False when the search cannot be started.
    bool ForEachObject(const std::function<bool(TPKCS11Object&)>& visit);

    // The new object, or none when the module refuses it (LastRV() tells why).
    std::optional<TPKCS11Object> CreateObject(TPKCS11AttributeTemplate& attributes);
    bool DestroyObject(const TPKCS11Object& object);

private:
    CK_SESSION_HANDLE FHandle;
    bool FOpen = true;
};
