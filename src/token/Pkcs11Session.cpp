/*
 * Implements the object and session wrappers over the module's entry points. Each call goes
 * through P11_CALL, so LastRV() holds the module's answer to the latest one. Attributes are read
 * in two calls, the length first and then the value, and the text and number readers build on that
 * byte reader. A search runs as init, then one handle at a time, then final, and ForEachObject
 * keeps that order even when the visitor throws. A login converts the PIN into a copy that is
 * wiped on return.
 */
#include "token/Pkcs11Session.h"

#include <cstring>

#include "common/PinBytes.h"
#include "common/Wipe.h"

TBytes TPKCS11Object::GetAttributeAsBytes(CK_ATTRIBUTE_TYPE type)
{
    CK_ATTRIBUTE attribute{type, nullptr, 0};
    // The first call passes a null buffer, so the module reports only the length. An unavailable
    // or zero length gives an empty result.
    if (P11_CALL(C_GetAttributeValue, FSession, FHandle, &attribute, 1UL) != CKR_OK ||
        attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION || attribute.ulValueLen == 0)
        return {};
    TBytes value(attribute.ulValueLen);
    attribute.pValue = value.data();
    // The second call may report a shorter length. A length larger than the buffer is treated as a
    // failure.
    if (P11_CALL(C_GetAttributeValue, FSession, FHandle, &attribute, 1UL) != CKR_OK ||
        attribute.ulValueLen > value.size())
        return {};
    // Trims the buffer to the length actually written.
    value.resize(attribute.ulValueLen);
    return value;
}

std::string TPKCS11Object::GetAttributeAsStr(CK_ATTRIBUTE_TYPE type)
{
    TBytes value = GetAttributeAsBytes(type);
    return std::string(value.begin(), value.end());
}

CK_ULONG TPKCS11Object::GetAttributeAsLong(CK_ATTRIBUTE_TYPE type)
{
    TBytes value = GetAttributeAsBytes(type);
    CK_ULONG number = 0;
    // A value shorter than a CK_ULONG leaves 0. For example, 4 bytes where CK_ULONG is 8 bytes
    // give 0.
    if (value.size() >= sizeof number)
        std::memcpy(&number, value.data(), sizeof number);
    return number;
}

bool TPKCS11Object::SetAttribute(TPKCS11Attribute& attribute)
{
    CK_ATTRIBUTE raw = attribute.Raw();
    return P11_CALL(C_SetAttributeValue, FSession, FHandle, &raw, 1UL) == CKR_OK;
}

TPKCS11Session::~TPKCS11Session()
{
    // Calls the entry directly rather than through P11_CALL, which would throw from the destructor
    // when the entry is missing.
    if (FOpen && Functions().C_CloseSession != nullptr)
        Functions().C_CloseSession(FHandle);
}

bool TPKCS11Session::CloseSession()
{
    // Marked closed before the call, so that even a refused close keeps the destructor from
    // closing again.
    FOpen = false;
    return P11_CALL(C_CloseSession, FHandle) == CKR_OK;
}

bool TPKCS11Session::GetLoggedIn()
{
    CK_SESSION_INFO info{};
    if (P11_CALL(C_GetSessionInfo, FHandle, &info) != CKR_OK)
        return false;
    return info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS ||
           info.state == CKS_RW_SO_FUNCTIONS;
}

CK_RV TPKCS11Session::Login(CK_USER_TYPE userType, const std::string* pin)
{
    if (pin == nullptr)
        return P11_CALL(C_Login, FHandle, userType, nullptr, 0UL);
    // The PIN is passed as the encoded copy, and that copy is wiped on every way out.
    std::string bytes = PinBytes(*pin);
    TWipeOnExit wipe(bytes);
    auto data = reinterpret_cast<CK_UTF8CHAR_PTR>(bytes.data());
    return P11_CALL(C_Login, FHandle, userType, data, static_cast<CK_ULONG>(bytes.size()));
}

bool TPKCS11Session::FindObjectsInit()
{
    // An empty template matches every object the session can see.
    return P11_CALL(C_FindObjectsInit, FHandle, nullptr, 0UL) == CKR_OK;
}

std::optional<TPKCS11Object> TPKCS11Session::FindNextObject()
{
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    CK_ULONG found = 0;
    // Asks for one handle per call. A count of 0 marks the end of the search.
    if (P11_CALL(C_FindObjects, FHandle, &handle, 1UL, &found) != CKR_OK || found == 0)
        return std::nullopt;
    return TPKCS11Object(Functions(), FHandle, handle);
}

bool TPKCS11Session::FindObjectsFinal()
{
    return P11_CALL(C_FindObjectsFinal, FHandle) == CKR_OK;
}

bool TPKCS11Session::ForEachObject(const std::function<bool(TPKCS11Object&)>& visit)
{
    if (!FindObjectsInit())
        return false;
    try {
        while (std::optional<TPKCS11Object> object = FindNextObject())
            if (!visit(*object))
                break;
    } catch (...) {
        // Leaves no search open behind an error, so that the next one can start.
        if (Functions().C_FindObjectsFinal != nullptr)
            Functions().C_FindObjectsFinal(FHandle);
        throw;
    }
    // The visit has already run in full, so the result of closing the search is not checked.
    FindObjectsFinal();
    return true;
}

std::optional<TPKCS11Object> TPKCS11Session::CreateObject(TPKCS11AttributeTemplate& attributes)
{
    std::vector<CK_ATTRIBUTE> raw = attributes.Raw();
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    // On refusal the handle is dropped, and LastRV() keeps the module's code for the caller.
    if (P11_CALL(C_CreateObject, FHandle, raw.data(), static_cast<CK_ULONG>(raw.size()), &handle) != CKR_OK)
        return std::nullopt;
    return TPKCS11Object(Functions(), FHandle, handle);
}

bool TPKCS11Session::DestroyObject(const TPKCS11Object& object)
{
    return P11_CALL(C_DestroyObject, FHandle, object.Handle()) == CKR_OK;
}
