// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

#include "OpenTestToken.h"
#include "p11/Pkcs11Library.h"
#include "p11/Pkcs11Session.h"
#include "p11/Pkcs11Token.h"
#include "token/TokenOps.h"

// The layout a module compiled from the standard's headers expects (natural alignment).
static_assert(sizeof(CK_ULONG) == sizeof(unsigned long));
// One pointer-sized slot, the version, comes before C_Initialize. The asserts below pin other
// entries by their index, so a shifted field list fails to compile.
static_assert(offsetof(CK_FUNCTION_LIST, C_Initialize) == sizeof(void*));
// Counting the version slot as index 0, C_WaitForSlotEvent sits at index 68, so the list holds 68
// function pointers after the version.
static_assert(offsetof(CK_FUNCTION_LIST, C_WaitForSlotEvent) == 68 * sizeof(void*), "68 entries, in order");
static_assert(offsetof(CK_FUNCTION_LIST, C_Login) == 19 * sizeof(void*));
static_assert(offsetof(CK_FUNCTION_LIST, C_FindObjects) == 28 * sizeof(void*));
// Two fixed-width texts of 64 and 32 bytes come before flags, which puts flags at 96.
static_assert(offsetof(CK_SLOT_INFO, flags) == 96);
// Four fixed-width texts of 32, 32, 16 and 16 bytes come before flags, 96 bytes in all.
// ulMaxPinLen lies five CK_ULONG fields further on, counting flags itself.
static_assert(offsetof(CK_TOKEN_INFO, flags) == 96);
static_assert(offsetof(CK_TOKEN_INFO, ulMaxPinLen) == 96 + 5 * sizeof(CK_ULONG));
static_assert(offsetof(CK_SESSION_INFO, state) == sizeof(CK_ULONG));
// type, pValue and ulValueLen take one CK_ULONG-sized word each, which also requires a pointer to
// be exactly as wide as a CK_ULONG.
static_assert(sizeof(CK_ATTRIBUTE) == 3 * sizeof(CK_ULONG));

// A value the table knows prints as its constant's name. Any other value prints as 0x followed by
// eight upper-case hex digits.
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
    for (const auto& c : cases)
        EXPECT_EQ(RVToString(c.rv), c.text) << std::hex << c.rv;
    // Of a 64-bit value only the low 32 bits, which the interface defines, are shown.
    if constexpr (sizeof(CK_RV) > 4) {
        // On their own, the low 32 bits here, 0x30, would be named CKR_DEVICE_ERROR, as the search
        // test shows. The whole value is not a standard one, though, so it prints in hex.
        EXPECT_EQ(RVToString(static_cast<CK_RV>(0x1234567800000030ULL)), "0x00000030");
    }
}

namespace {
// The test token's EC P-256 public key (CKA_ID 03), found by a search with a template.
TPKCS11Object EcPublicKey(TPKCS11Session& session)
{
    // The search is by class and CKA_ID together. Anything other than exactly one match throws, so
    // a test never goes on with a key picked by chance.
    TPKCS11AttributeTemplate filter;
    filter.Add(CKA_CLASS).SetValueAsObjClass(CKO_PUBLIC_KEY);
    filter.Add(CKA_ID).SetValueAsByteArray({0x03});
    std::vector<TPKCS11Object> found = session.FindObjects(filter);
    if (found.size() != 1)
        throw std::runtime_error("the EC key 03 is not found once");
    return found.front();
}
}  // namespace

TEST(Attributes, ReadAsBytesAndNumbersWithTheModulesRules)
{
    TSnapshotToken testToken;
    TOpenToken open = OpenTestToken();
    TPKCS11Object ecKey = EcPublicKey(*open.session);

    // CKA_TOKEN is one byte: shorter than a CK_ULONG, so it reads as the number 0.
    EXPECT_EQ(ecKey.GetAttributeAsBytes(CKA_TOKEN), TBytes{CK_TRUE});
    // A value shorter than a CK_ULONG reads as 0, so the one-byte CK_TRUE gives 0, not 1.
    EXPECT_EQ(AttributeNumber(ecKey.GetAttributeAsBytes(CKA_TOKEN)), 0UL);
    // An EC key has no modulus: empty and 0.
    EXPECT_TRUE(ecKey.GetAttributeAsBytes(CKA_MODULUS).empty());
    // An absent attribute also reads as the number 0.
    EXPECT_EQ(AttributeNumber(ecKey.GetAttributeAsBytes(CKA_MODULUS_BITS)), 0UL);
    EXPECT_EQ(ecKey.GetAttributeAsBytes(CKA_LABEL), (TBytes{'E', 'C', ' ', 'P', '-', '2', '5', '6'}));
}

TEST(Attributes, BatchGivesWhatTheObjectHasWhateverTheModuleAnswersToIt)
{
    // A module that answers the batch properly, one that marks every length unavailable,
    // and one that fills in nothing; no size offered first, too little, and enough: the
    // same values.
    for (const char* faults : {"", "batchinvalid", "batchbare"}) {
        // The fault list goes to TSnapshotToken before the module is opened, so each pass starts
        // with its own fault setting.
        TSnapshotToken testToken(faults);
        TOpenToken open = OpenTestToken(FaultModule);
        TPKCS11Object ecKey = EcPublicKey(*open.session);
        // A hint of 0 offers no buffer, 4 is shorter than the 8-byte label, and 8192 fits every
        // value. All three hints must give the same results.
        for (std::size_t sizeHint : {0, 4, 8192}) {
            SCOPED_TRACE(std::string(faults) + " " + std::to_string(sizeHint));
            const auto values = ecKey.GetAttributes({CKA_LABEL, CKA_MODULUS, CKA_EC_POINT, CKA_ID}, sizeHint);
            ASSERT_EQ(values.size(), 4u);
            EXPECT_EQ(values[0], (TBytes{'E', 'C', ' ', 'P', '-', '2', '5', '6'}));
            // values[1] tests false: the missing modulus comes back as no value at all, not as a
            // run of bytes.
            EXPECT_FALSE(values[1]) << "an EC key has no modulus";
            EXPECT_EQ(values[2], testToken.Witness("03"));
            EXPECT_EQ(values[3], TBytes{0x03});
            // A batch with no absent attribute must still return each value in its own place.
            const auto present = ecKey.GetAttributes({CKA_LABEL, CKA_ID}, sizeHint);
            EXPECT_EQ(present[1], TBytes{0x03});
        }
    }
}

TEST(Attributes, RefusalsOtherThanAbsenceRaiseWithTheirCode)
{
    // C_GetAttributeValue is made to fail with 0x30, which the checks below expect to see as
    // CKR_DEVICE_ERROR.
    TSnapshotToken testToken("fail:C_GetAttributeValue=0x30");
    TOpenToken open = OpenTestToken(FaultModule);
    TPKCS11AttributeTemplate filter;
    filter.Add(CKA_CLASS).SetValueAsObjClass(CKO_PUBLIC_KEY);
    // at(0) throws if the search finds no public key, so the test errors out instead of reading
    // past the end.
    TPKCS11Object key = open.session->FindObjects(filter).at(0);
    // Each read must raise, so its value is never looked at.
    for (auto read : std::initializer_list<std::function<void()>>{[&] {
                                                                      (void)key.GetAttributes({CKA_LABEL, CKA_ID});
                                                                  },
                                                                  [&] { key.GetAttributeAsBytes(CKA_ID); }}) {
        // The batch read and the single read must each raise ETokenError carrying the function
        // name and the code. A read that returns normally is recorded as a failure.
        try {
            read();
            ADD_FAILURE() << "no error raised";
        } catch (const ETokenError& error) {
            EXPECT_EQ(error.Rv(), CKR_DEVICE_ERROR);
            EXPECT_EQ(error.Function(), "C_GetAttributeValue");
        }
    }
}

TEST(Search, FindsByTemplateAndAlwaysEndsTheSearch)
{
    TSnapshotToken testToken;
    TOpenToken open = OpenTestToken();
    TPKCS11AttributeTemplate certificates;
    certificates.Add(CKA_CLASS).SetValueAsObjClass(CKO_CERTIFICATE);
    // Four certificates, and ten objects in all while the session is not logged in.
    EXPECT_EQ(open.session->FindObjects(certificates).size(), 4u);
    TPKCS11AttributeTemplate all;
    EXPECT_EQ(open.session->FindObjects(all).size(), 4u + 6u) << "the private keys need a login";
}

TEST(Search, RefusalRaisesAndTheNextSearchCanStart)
{
    // The first search fails. The second one returning all ten objects shows that the failed
    // search left no search open to block it.
    TSnapshotToken testToken("fail:C_FindObjects=0x30@1");
    TOpenToken open = OpenTestToken(FaultModule);
    TPKCS11AttributeTemplate all;
    try {
        open.session->FindObjects(all);
        ADD_FAILURE() << "no error raised";
    } catch (const ETokenError& error) {
        EXPECT_EQ(error.Rv(), CKR_DEVICE_ERROR);
        EXPECT_EQ(error.Function(), "C_FindObjects");
        // what() is the function name, a colon, then the name of the code.
        EXPECT_STREQ(error.what(), "C_FindObjects: CKR_DEVICE_ERROR");
    }
    EXPECT_EQ(open.session->FindObjects(all).size(), 10u);
}

TEST(Attributes, TemplateKeepsOrderAndEncodesValues)
{
    TPKCS11AttributeTemplate attributes;
    attributes.Add(CKA_CLASS).SetValueAsObjClass(CKO_CERTIFICATE);
    attributes.Add(CKA_TOKEN).SetValueAsBoolean(true);
    attributes.Add(CKA_LABEL).SetValueAsString("");
    attributes.Add(CKA_ID).SetValueAsByteArray({0xAB, 0xCD});
    // Raw gives the attributes in the order they were added, each encoded by its setter: the class
    // as one CK_ULONG, the boolean as a one-byte CK_BBOOL, the empty string with length 0, and the
    // bytes with length 2.
    std::vector<CK_ATTRIBUTE> raw = attributes.Raw();
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw[0].type, CKA_CLASS);
    ASSERT_EQ(raw[0].ulValueLen, sizeof(CK_ULONG));
    EXPECT_EQ(*static_cast<CK_ULONG*>(raw[0].pValue), CKO_CERTIFICATE);
    EXPECT_EQ(raw[1].ulValueLen, 1UL);
    EXPECT_EQ(*static_cast<CK_BBOOL*>(raw[1].pValue), CK_TRUE);
    EXPECT_EQ(raw[2].ulValueLen, 0UL);
    EXPECT_EQ(raw[3].type, CKA_ID);
    EXPECT_EQ(raw[3].ulValueLen, 2UL);
}
