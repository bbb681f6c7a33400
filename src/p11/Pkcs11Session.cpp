// SPDX-License-Identifier: Apache-2.0
#include "p11/Pkcs11Session.h"

#include <algorithm>
#include <cstring>

#include "common/Pin.h"
#include "common/PinBytes.h"
#include "common/Wipe.h"
#include "p11/ObjectSearch.h"

namespace {
// Marks a length the module did not write, to tell a module that ignores the batch.
constexpr CK_ULONG kUntouched = CK_UNAVAILABLE_INFORMATION - 1;

// The answers by which a module says that an attribute is absent or secret.
bool Unavailable(CK_RV rv)
{
    // Both concern one attribute rather than the call, so the caller treats them as "none" for
    // that attribute and goes on.
    return rv == CKR_ATTRIBUTE_TYPE_INVALID || rv == CKR_ATTRIBUTE_SENSITIVE;
}

// True when the module answered every length of the batch, and either accepted the batch
// or marked what it could not give with CK_UNAVAILABLE_INFORMATION while giving the rest.
bool LengthsAnswered(CK_RV rv, const std::vector<CK_ATTRIBUTE>& raw)
{
    // Under a per-attribute refusal at least one real length is needed; when every entry is
    // unavailable, the attributes are reread one by one.
    bool anyGiven = false;
    for (const CK_ATTRIBUTE& attribute : raw) {
        // A length still at kUntouched means the module skipped this entry, so none of the batch's
        // lengths is trusted.
        if (attribute.ulValueLen == kUntouched)
            return false;
        anyGiven = anyGiven || attribute.ulValueLen != CK_UNAVAILABLE_INFORMATION;
    }
    return rv == CKR_OK || (Unavailable(rv) && anyGiven);
}
}  // namespace

std::optional<TBytes> TPKCS11Object::ReadOne(CK_ATTRIBUTE_TYPE type)
{
    CK_ATTRIBUTE attribute{type, nullptr, 0};
    // A null pValue asks only for the length.
    CK_RV rv = P11_CALL(C_GetAttributeValue, FSession, FHandle, &attribute, 1UL);
    // A module may say OK yet mark the length unavailable; that is treated as absent, like the two
    // refusals.
    if (Unavailable(rv) || (rv == CKR_OK && attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION))
        return std::nullopt;
    if (rv != CKR_OK)
        throw ETokenError::Refused("C_GetAttributeValue", rv);
    TBytes value(attribute.ulValueLen);
    // A zero-length value is present but empty and needs no second call.
    if (value.empty())
        return value;
    attribute.pValue = value.data();
    rv = P11_CALL(C_GetAttributeValue, FSession, FHandle, &attribute, 1UL);
    if (Unavailable(rv))
        return std::nullopt;
    if (rv != CKR_OK)
        throw ETokenError::Refused("C_GetAttributeValue", rv);
    // The module may write fewer bytes than it announced; the smaller length keeps the buffer from
    // growing.
    value.resize(std::min<std::size_t>(attribute.ulValueLen, value.size()));
    return value;
}

std::optional<std::vector<std::optional<TBytes>>> TPKCS11Object::ReadAtOnce(const std::vector<CK_ATTRIBUTE_TYPE>& types,
                                                                            std::size_t sizeHint)
{
    std::vector<std::optional<TBytes>> values;
    std::vector<CK_ATTRIBUTE> raw;
    for (CK_ATTRIBUTE_TYPE type : types) {
        // Each value starts as a buffer of sizeHint bytes, and the module writes into it directly
        // through raw.
        TBytes& buffer = values.emplace_back(TBytes(sizeHint)).value();
        raw.push_back(CK_ATTRIBUTE{type, buffer.data(), static_cast<CK_ULONG>(buffer.size())});
    }
    const CK_RV rv = P11_CALL(C_GetAttributeValue, FSession, FHandle, raw.data(), static_cast<CK_ULONG>(raw.size()));
    // CKR_BUFFER_TOO_SMALL is let through: the entries that did not fit come back marked
    // unavailable and are sorted out below.
    if (rv != CKR_OK && !Unavailable(rv) && rv != CKR_BUFFER_TOO_SMALL)
        throw ETokenError::Refused("C_GetAttributeValue", rv);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].ulValueLen == CK_UNAVAILABLE_INFORMATION) {
            values[i].reset();
        } else if (raw[i].ulValueLen < sizeHint) {
            values[i]->resize(raw[i].ulValueLen);
        } else {
            // The size offered, untouched by a module that filled in nothing, or more.
            return std::nullopt;
        }
    }
    return values;
}

std::vector<std::optional<TBytes>> TPKCS11Object::GetAttributes(const std::vector<CK_ATTRIBUTE_TYPE>& types,
                                                                std::size_t sizeHint)
{
    // Kept only when every value is present; with 3 types, sizeHint 256 and one 900-byte value
    // marked unavailable, the value could be absent or too long, so the slower path decides.
    if (sizeHint > 0)
        if (auto values = ReadAtOnce(types, sizeHint);
            values && std::all_of(values->begin(), values->end(), [](const auto& value) { return value.has_value(); }))
            return std::move(*values);
    std::vector<std::optional<TBytes>> values(types.size());
    std::vector<CK_ATTRIBUTE> raw;
    for (CK_ATTRIBUTE_TYPE type : types)
        raw.push_back(CK_ATTRIBUTE{type, nullptr, kUntouched});
    CK_RV rv = P11_CALL(C_GetAttributeValue, FSession, FHandle, raw.data(), static_cast<CK_ULONG>(raw.size()));
    bool batched = LengthsAnswered(rv, raw);
    // Only a refusal that concerns the whole call raises here; an OK or a per-attribute answer
    // without usable lengths goes to the one-by-one reads.
    if (!batched && !Unavailable(rv) && rv != CKR_OK)
        throw ETokenError::Refused("C_GetAttributeValue", rv);
    if (batched) {
        // The second call asks only for what the module has, so that it can answer in full.
        std::vector<CK_ATTRIBUTE> given;
        std::vector<std::size_t> index;
        for (std::size_t i = 0; i < raw.size(); ++i)
            if (raw[i].ulValueLen != CK_UNAVAILABLE_INFORMATION) {
                // Each buffer is sized to the length the module announced.
                values[i].emplace(raw[i].ulValueLen);
                given.push_back(CK_ATTRIBUTE{raw[i].type, values[i]->data(), raw[i].ulValueLen});
                index.push_back(i);
            }
        // Empty only when the module said OK yet marked every entry unavailable; then every value
        // stays none without a further call.
        rv = given.empty()
            ? CKR_OK
            : P11_CALL(C_GetAttributeValue, FSession, FHandle, given.data(), static_cast<CK_ULONG>(given.size()));
        if (rv == CKR_OK) {
            for (std::size_t k = 0; k < given.size(); ++k)
                values[index[k]]->resize(std::min<std::size_t>(given[k].ulValueLen, values[index[k]]->size()));
            return values;
        }
        // A value that grew or vanished between the two calls gives one of these answers; then the
        // whole batch is read again one attribute at a time.
        if (!Unavailable(rv) && rv != CKR_BUFFER_TOO_SMALL)
            throw ETokenError::Refused("C_GetAttributeValue", rv);
    }
    // Each ReadOne makes its own calls and may raise on its own.
    for (std::size_t i = 0; i < types.size(); ++i)
        values[i] = ReadOne(types[i]);
    return values;
}

TBytes TPKCS11Object::GetAttributeAsBytes(CK_ATTRIBUTE_TYPE type)
{
    // An absent attribute and an empty value look the same to the caller.
    return ReadOne(type).value_or(TBytes{});
}

CK_ULONG AttributeNumber(const TBytes& value)
{
    // Read in the machine's byte order, matching SetValueAsNumber; a longer value yields only its
    // first sizeof(CK_ULONG) bytes.
    CK_ULONG number = 0;
    if (value.size() >= sizeof number)
        std::memcpy(&number, value.data(), sizeof number);
    return number;
}

bool TPKCS11Object::HasValues(TPKCS11AttributeTemplate& expected)
{
    const std::vector<TPKCS11Attribute>& wanted = expected.Attributes();
    std::vector<TBytes> buffers;
    std::vector<CK_ATTRIBUTE> raw;
    buffers.reserve(wanted.size());
    for (const TPKCS11Attribute& attribute : wanted) {
        // One byte more than expected, so that a longer value cannot pass as equal.
        TBytes& buffer = buffers.emplace_back(attribute.Value().size() + 1);
        raw.push_back(CK_ATTRIBUTE{attribute.AttributeType(), buffer.data(), static_cast<CK_ULONG>(buffer.size())});
    }
    const CK_RV rv = P11_CALL(C_GetAttributeValue, FSession, FHandle, raw.data(), static_cast<CK_ULONG>(raw.size()));
    // Expecting a 3-byte label offers 4 bytes: a 4-byte label fits and fails the length check
    // below, while a 5-byte one gives CKR_BUFFER_TOO_SMALL; both mean not equal, as does an absent
    // attribute.
    if (Unavailable(rv) || rv == CKR_BUFFER_TOO_SMALL)
        return false;
    if (rv != CKR_OK)
        throw ETokenError::Refused("C_GetAttributeValue", rv);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const TBytes& value = wanted[i].Value();
        // The length is compared first, so the byte comparison never reads past the expected
        // value.
        if (raw[i].ulValueLen != value.size() || !std::equal(value.begin(), value.end(), buffers[i].begin()))
            return false;
    }
    return true;
}

void TPKCS11Object::SetAttribute(TPKCS11Attribute& attribute)
{
    // raw points into the attribute's value, which stays unchanged for the call.
    CK_ATTRIBUTE raw = attribute.Raw();
    P11_CHECK(C_SetAttributeValue, FSession, FHandle, &raw, 1UL);
}

TPKCS11Session::TPKCS11Session(const CK_FUNCTION_LIST& functions, CK_SESSION_HANDLE handle)
    : TPKCS11API(functions), FHandle(handle)
{
}

TPKCS11Session::~TPKCS11Session()
{
    // FOpen is false after CloseSession, so a session is never closed twice; the answer is ignored
    // because the object is going anyway.
    if (FOpen && Functions().C_CloseSession != nullptr)
        Functions().C_CloseSession(FHandle);
}

CK_RV TPKCS11Session::CloseSession()
{
    // Cleared before the call, so the session counts as closed even when the module refuses or
    // Call raises.
    FOpen = false;
    return P11_CALL(C_CloseSession, FHandle);
}

bool TPKCS11Session::GetLoggedIn()
{
    CK_SESSION_INFO info{};
    // A state that cannot be read counts as logged out: the login that follows tells more.
    if (P11_CALL(C_GetSessionInfo, FHandle, &info) != CKR_OK)
        return false;
    // An SO login counts as logged in as well.
    return info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS ||
        info.state == CKS_RW_SO_FUNCTIONS;
}

CK_RV TPKCS11Session::Login(CK_USER_TYPE userType, const TPin* pin)
{
    if (pin == nullptr)
        return P11_CALL(C_Login, FHandle, userType, nullptr, 0UL);
    std::string bytes;
    // The PIN's bytes are wiped on every way out, including a raise from PinBytes or from Call.
    TWipeOnExit wipe(bytes);
    PinBytes(pin->Text(), bytes);
    auto data = reinterpret_cast<CK_UTF8CHAR_PTR>(bytes.data());
    return P11_CALL(C_Login, FHandle, userType, data, static_cast<CK_ULONG>(bytes.size()));
}

std::vector<TPKCS11Object> TPKCS11Session::FindObjects(TPKCS11AttributeTemplate& filter)
{
    std::vector<TPKCS11Object> objects;
    // TObjectSearch's destructor ends the search even when All raises, so the session can start
    // another.
    for (CK_OBJECT_HANDLE handle : TObjectSearch(Functions(), FHandle, filter).All())
        objects.emplace_back(Functions(), FHandle, handle);
    return objects;
}

TPKCS11Object TPKCS11Session::CreateObject(TPKCS11AttributeTemplate& attributes)
{
    std::vector<CK_ATTRIBUTE> raw = attributes.Raw();
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    // A refusal raises, so the handle passed on is always the one the module wrote.
    P11_CHECK(C_CreateObject, FHandle, raw.data(), static_cast<CK_ULONG>(raw.size()), &handle);
    return TPKCS11Object(Functions(), FHandle, handle);
}

void TPKCS11Session::DestroyObject(const TPKCS11Object& object)
{
    // Only the handle is sent; the object passed in is left as it is, and its handle no longer
    // names anything once the call succeeds.
    P11_CHECK(C_DestroyObject, FHandle, object.Handle());
}
