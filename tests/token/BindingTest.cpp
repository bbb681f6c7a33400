/*
 * Checks the PKCS#11 binding against the standard. Compile-time asserts pin the layout of the
 * function list and of the info and attribute structures. One test checks how RVToString names
 * return values. Another reads an EC public key's attributes from the SoftHSM2 test token as
 * bytes, numbers and text. A last one checks that an attribute template keeps its order and
 * encodes each value.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "TestToken.h"
#include "token/Pkcs11Library.h"
#include "token/Pkcs11Session.h"
#include "token/Pkcs11Token.h"
#include "token/TokenOps.h"

// The layout a module compiled from the standard's headers expects (natural alignment).
static_assert(sizeof(CK_ULONG) == sizeof(unsigned long));
// The list opens with a two-byte CK_VERSION, padded to pointer alignment, so the first entry sits
// one pointer in.
static_assert(offsetof(CK_FUNCTION_LIST, C_Initialize) == sizeof(void*));
static_assert(offsetof(CK_FUNCTION_LIST, C_WaitForSlotEvent) == 68 * sizeof(void*), "68 entries, in order");
static_assert(offsetof(CK_FUNCTION_LIST, C_Login) == 19 * sizeof(void*));
static_assert(offsetof(CK_FUNCTION_LIST, C_FindObjects) == 28 * sizeof(void*));
// 96 is the 64-byte slotDescription plus the 32-byte manufacturerID. Byte arrays need no padding,
// so flags follows them directly.
static_assert(offsetof(CK_SLOT_INFO, flags) == 96);
// label, manufacturerID, model and serialNumber make 32 + 32 + 16 + 16 = 96 bytes.
static_assert(offsetof(CK_TOKEN_INFO, flags) == 96);
// flags and the four session counts come before ulMaxPinLen, so it sits five CK_ULONGs past 96.
static_assert(offsetof(CK_TOKEN_INFO, ulMaxPinLen) == 96 + 5 * sizeof(CK_ULONG));
static_assert(offsetof(CK_SESSION_INFO, state) == sizeof(CK_ULONG));
// type, pValue and ulValueLen need no padding only where a pointer is as wide as a CK_ULONG, as on
// LP64.
static_assert(sizeof(CK_ATTRIBUTE) == 3 * sizeof(CK_ULONG));

TEST(RVToString, NamesEveryStandardValueAndShowsOthersInHex)
{
    const struct {
        CK_RV rv;
        const char* text;
    } cases[] = {
        {0x0, "CKR_OK"},
        {0x5, "CKR_GENERAL_ERROR"},
        {0xA0, "CKR_PIN_INCORRECT"},
        {0xA4, "CKR_PIN_LOCKED"},
        {0xD0, "CKR_TEMPLATE_INCOMPLETE"},
        {0x1B1, "CKR_NEXT_OTP"},
        {0x200, "CKR_FUNCTION_REJECTED"},
        {0x80000000, "CKR_VENDOR_DEFINED"},
        {0x4, "0x00000004"},
        {0x140, "0x00000140"},  // defined only after 2.20
        {0x80000001, "0x80000001"},
        {0xDEADBEEF, "0xDEADBEEF"},
    };
    // Values without a name show as 0x and eight upper-case hex digits; a failing case prints its
    // value in hex.
    for (const auto& c : cases)
        EXPECT_EQ(RVToString(c.rv), c.text) << std::hex << c.rv;
}

TEST(Attributes, ReadAsBytesNumbersAndTextWithTheModulesRules)
{
    TTestToken testToken;
    TOpenToken open = OpenTestToken();
    std::optional<TPKCS11Object> ecKey;
    // The callback returns false once an EC public key is found, so the walk stops at the first
    // one.
    open.session->ForEachObject([&](TPKCS11Object& object) {
        if (object.GetAttributeAsLong(CKA_CLASS) == CKO_PUBLIC_KEY && object.GetAttributeAsLong(CKA_KEY_TYPE) == CKK_EC)
            ecKey = object;
        return !ecKey;
    });
    ASSERT_TRUE(ecKey);

    // CKA_TOKEN is one byte: shorter than a CK_ULONG, so it reads as the number 0.
    EXPECT_EQ(ecKey->GetAttributeAsBytes(CKA_TOKEN), TBytes{CK_TRUE});
    EXPECT_EQ(ecKey->GetAttributeAsLong(CKA_TOKEN), 0UL);
    EXPECT_EQ(ecKey->LastRV(), CKR_OK);

    // An EC key has no modulus: empty, 0, and the module's answer kept on the object.
    EXPECT_TRUE(ecKey->GetAttributeAsBytes(CKA_MODULUS).empty());
    EXPECT_EQ(ecKey->GetAttributeAsLong(CKA_MODULUS_BITS), 0UL);
    EXPECT_EQ(ecKey->LastRVString(), "CKR_ATTRIBUTE_TYPE_INVALID");
    EXPECT_EQ(open.session->LastRV(), CKR_OK) << "the object's call is not the session's";

    EXPECT_EQ(ecKey->GetAttributeAsStr(CKA_LABEL).substr(0, 3), "EC ");
}

TEST(Attributes, TemplateKeepsOrderAndEncodesValues)
{
    TPKCS11AttributeTemplate attributes;
    attributes.Add(CKA_CLASS).SetValueAsObjClass(CKO_CERTIFICATE);
    attributes.Add(CKA_TOKEN).SetValueAsBoolean(true);
    attributes.Add(CKA_LABEL).SetValueAsString("");
    attributes.Add(CKA_ID).SetValueAsByteArray({0xAB, 0xCD});
    std::vector<CK_ATTRIBUTE> raw = attributes.Raw();
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw[0].type, CKA_CLASS);
    // The class takes a full CK_ULONG, while the boolean takes one byte and the empty label zero
    // bytes.
    ASSERT_EQ(raw[0].ulValueLen, sizeof(CK_ULONG));
    EXPECT_EQ(*static_cast<CK_ULONG*>(raw[0].pValue), CKO_CERTIFICATE);
    EXPECT_EQ(raw[1].ulValueLen, 1UL);
    EXPECT_EQ(*static_cast<CK_BBOOL*>(raw[1].pValue), CK_TRUE);
    EXPECT_EQ(raw[2].ulValueLen, 0UL);
    EXPECT_EQ(raw[3].type, CKA_ID);
    EXPECT_EQ(raw[3].ulValueLen, 2UL);
}
