// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <iterator>

#include "OpenTestToken.h"
#include "p11/Pkcs11Session.h"
#include "p11/TokenError.h"
#include "token/TokenOps.h"

namespace {
// Walks keys in order and returns the first record whose CKA_ID, written as hex digits, equals
// idHex; nullptr when none matches, which is why every caller asserts before dereferencing. The
// pointer points into keys, so it stays valid only while that vector lives.
const TKeyRecord* KeyWithId(const std::vector<TKeyRecord>& keys, const std::string& idHex)
{
    for (const TKeyRecord& key : keys)
        if (HexDigits(key.kid) == idHex)
            return &key;
    return nullptr;
}
}  // namespace

// The table holds every key pair the test token carries, so checking the count first and then
// finding each id proves there are no extra records and none missing.
TEST(KeyInventory, ListsEveryKeyPairWithItsValueLengthAndCertificate)
{
    const struct {
        const char* id;
        const char* name;
        const char* algOid;
        std::int32_t keylen;
        bool hasCert;
    } cases[] = {
        {"01", "Ключ RSA", "1.2.840.113549.1.1.1", 2048, true},
        {"02", "RSA 4096", "1.2.840.113549.1.1.1", 4096, false},
        // EC key lengths follow the point's length: (L - 2) * 8 - 1, the P-521 point's
        // two-byte DER length counted in.
        {"03", "EC P-256", "1.2.840.10045.2.1", (67 - 2) * 8 - 1, true},
        {"04", "EC P-384", "1.2.840.10045.2.1", (99 - 2) * 8 - 1, false},
        {"05", "EC P-521", "1.2.840.10045.2.1", (136 - 2) * 8 - 1, true},
        // Neither modulus nor EC point: the public value identifies the key.
        {"06", "DSA", "1.2.840.10040.4.1", -17, true},
    };
    TSnapshotToken testToken;
    TOpenToken open = OpenTestToken();
    const std::vector<TKeyRecord> keys = LoadTokenKeys(*open.objects);
    // A missing or extra key stops the test here, before the per-id lookups would report it less
    // clearly.
    ASSERT_EQ(keys.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const TKeyRecord* key = KeyWithId(keys, c.id);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->name, c.name);
        EXPECT_EQ(key->algOid, c.algOid);
        EXPECT_EQ(key->keylen, c.keylen);
        // Both sides go through HexDigits so that a mismatch prints as readable hex; the witness
        // comes from outside the module under test.
        EXPECT_EQ(HexDigits(key->pubkey), HexDigits(testToken.Witness(c.id)));
        // Keys marked with a certificate must carry exactly the bytes of their "-old.der" file;
        // the others must carry an empty value.
        EXPECT_EQ(key->cert, c.hasCert ? testToken.CertFile(std::string(c.id) + "-old.der") : TBytes{});
        // Listing reads only public values: parameters and the private value stay empty, and
        // encAllow stays false, for every key.
        EXPECT_TRUE(key->params.empty());
        EXPECT_TRUE(key->privkey.empty());
        EXPECT_FALSE(key->encAllow);
    }
}

// Under the "vendorkey" directive the fault module reports key 03 with a key type of its own; the
// loader must still assign this algorithm OID and pass the public value through unchanged.
TEST(KeyInventory, VendorKeyTypeGetsItsAlgorithmAndKeepsItsValue)
{
    TSnapshotToken testToken("vendorkey");
    TOpenToken open = OpenTestToken(FaultModule);
    const std::vector<TKeyRecord> keys = LoadTokenKeys(*open.objects);
    const TKeyRecord* key = KeyWithId(keys, "03");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->algOid, "1.2.804.2.1.1.1.1.3.1.1");
    EXPECT_EQ(key->pubkey, testToken.Witness("03"));
}

// Each directive makes one call of the listing refuse. LoadTokenKeys must throw an ETokenError
// carrying that same return value rather than hand back a short or empty list; "#3" limits the
// refusal to the third call made in that role.
TEST(KeyInventory, RefusalsAreRaisedNotReadAsAnEmptyToken)
{
    const struct {
        const char* faults;
        CK_RV rv;
    } cases[] = {
        {"fail:C_FindObjects=0x30", CKR_DEVICE_ERROR},
        {"fail:C_FindObjectsInit=0x32", CKR_DEVICE_REMOVED},
        {"fail:C_GetAttributeValue[CKO_PUBLIC_KEY#3]=0x30", CKR_DEVICE_ERROR},
        {"null:C_GetAttributeValue", CKR_FUNCTION_NOT_SUPPORTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        TSnapshotToken testToken(c.faults);
        TOpenToken open = OpenTestToken(FaultModule);
        try {
            LoadTokenKeys(*open.objects);
            // Reached only when LoadTokenKeys returned normally despite the refusal.
            ADD_FAILURE() << "no error raised";
        } catch (const ETokenError& error) {
            EXPECT_EQ(error.Rv(), c.rv);
        }
    }
}

TEST(KeyInventory, ModulesThatDoNotAnswerABatchGiveTheSameKeys)
{
    // The lambda scopes the first token copy, so it is gone before any copy made in the loop
    // exists.
    const std::vector<TKeyRecord> plain = [] {
        TSnapshotToken testToken;
        return LoadTokenKeys(*OpenTestToken().objects);
    }();
    // Each directive makes the module decline a batched attribute read in its own way; the records
    // built after that must match the plain module's field by field.
    for (const char* faults : {"batchinvalid", "batchbare"}) {
        SCOPED_TRACE(faults);
        TSnapshotToken testToken(faults);
        TOpenToken open = OpenTestToken(FaultModule);
        const std::vector<TKeyRecord> keys = LoadTokenKeys(*open.objects);
        ASSERT_EQ(keys.size(), plain.size());
        for (const TKeyRecord& expected : plain) {
            SCOPED_TRACE(expected.name);
            // Each copy of the token may list its objects in another order.
            const TKeyRecord* key = KeyWithId(keys, HexDigits(expected.kid));
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->name, expected.name);
            EXPECT_EQ(key->pubkey, expected.pubkey);
            EXPECT_EQ(key->keylen, expected.keylen);
            EXPECT_EQ(key->cert, expected.cert);
        }
    }
}

// Each case writes one more certificate into a fresh token copy and checks which certificate the
// key with that id ends up with.
TEST(KeyInventory, ACertificateCountsForTheKeyItCarriesAndOfTwoTheOlder)
{
    const struct {
        const char* file;  // added to the token under id with label
        const char* label;
        const char* id;
        const char* expected;  // the file the key id gets as its certificate; "" for none
    } cases[] = {
        // Key 04's certificate under the identifier of key 02, which has none of its own.
        {"04-old.der", "CA", "02", ""},
        // As an interrupted write leaves them: the renewal beside the old certificate.
        {"03-new.der", "EC P-256", "03", "03-old.der"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TSnapshotToken testToken;
        // The path and label are quoted because the tool takes shell words and a label such as "EC
        // P-256" contains a space.
        testToken.Tool("cert",
                       "'" + std::string(TOKEN_SNAPSHOT_DIR) + "/certs/" + c.file + "' '" + c.label + "' " + c.id);
        TOpenToken open = OpenTestToken();
        const std::vector<TKeyRecord> keys = LoadTokenKeys(*open.objects);
        const TKeyRecord* key = KeyWithId(keys, c.id);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->cert, *c.expected ? testToken.CertFile(c.expected) : TBytes{});
    }
}
