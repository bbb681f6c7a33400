#include <gtest/gtest.h>

#include <algorithm>

#include "TestToken.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"
#include "token/Pkcs11Session.h"
#include "token/TokenError.h"
#include "token/TokenOps.h"

namespace {
const std::vector<std::string> Labels = {"Ключ RSA", "RSA 4096", "EC P-256", "EC P-384", "EC P-521", "DSA"};

TBytes KeyIdentifier(const TBytes& cert)
{
    return DerGetBytes(cert, certpath::kSubjectKeyId);
}

// The token's objects as pkcs11-tool lists them, with the pair idHex and its certificate
// under the identifiers given; every other pair as prepared.
std::vector<std::string> Expected(const std::string& idHex, const std::string& pub, const std::string& priv,
                                  std::vector<std::string> certs, const std::string& certLabel)
{
    std::vector<std::string> objects;
    for (std::size_t i = 0; i < Labels.size(); ++i) {
        const std::string id = "0" + std::to_string(i + 1);
        const bool ours = id == idHex;
        objects.push_back("pubkey " + (ours ? pub : id) + " " + Labels[i]);
        objects.push_back("privkey " + (ours ? priv : id) + " " + Labels[i]);
        if (!ours && (id == "01" || id == "03" || id == "05" || id == "06"))
            objects.push_back("cert " + id + " " + Labels[i]);
    }
    for (const std::string& cert : certs)
        objects.push_back("cert " + cert + " " + certLabel);
    std::sort(objects.begin(), objects.end());
    return objects;
}

// The record matching would hand over for the pair idHex (01 to 06): the key's value and
// label, the candidate and its key identifier.
TKeyRecord Record(const TTestToken& testToken, const std::string& idHex, const TBytes& cert)
{
    TKeyRecord record;
    record.pubkey = testToken.Witness(idHex);
    record.name = Labels.at(std::stoul(idHex) - 1);
    record.cert = cert;
    record.kid = KeyIdentifier(cert);
    return record;
}
}

TEST(WriteCertificate, ReplacesOrAddsTheCertificateAndAlignsIdentifiers)
{
    for (const char* id : {"01", "02", "03", "04", "05", "06"}) {
        SCOPED_TRACE(id);
        TTestToken testToken;
        TOpenToken open = OpenTestToken();
        ASSERT_TRUE(LogInAsUser(*open.session));
        const TBytes cert = testToken.CertFile(std::string(id) + "-new.der");
        const TKeyRecord record = Record(testToken, id, cert);
        ASSERT_FALSE(record.kid.empty());

        EXPECT_EQ(WriteCertificate(*open.session, record), CKR_OK);

        const std::string kid = ToHex(record.kid);
        EXPECT_EQ(testToken.Objects(), Expected(id, kid, kid, {kid}, record.name));
        EXPECT_EQ(testToken.CertValue(kid), cert);
    }
}

TEST(WriteCertificate, KeepsTheIdentifierWhenItIsUnchangedOrTheCertificateHasNone)
{
    TTestToken testToken;
    TOpenToken open = OpenTestToken();
    ASSERT_TRUE(LogInAsUser(*open.session));

    TKeyRecord same = Record(testToken, "01", testToken.CertFile("01-new.der"));
    same.kid = {0x01};
    EXPECT_EQ(WriteCertificate(*open.session, same), CKR_OK);
    EXPECT_EQ(testToken.Objects(), Expected("01", "01", "01", {"01"}, "Ключ RSA"));
    EXPECT_EQ(testToken.CertValue("01"), same.cert);

    const TBytes noKeyId = testToken.CertFile("03-noski.der");
    TKeyRecord bare = Record(testToken, "03", noKeyId);
    ASSERT_TRUE(bare.kid.empty());
    EXPECT_EQ(WriteCertificate(*open.session, bare), CKR_OK);
    EXPECT_EQ(testToken.Objects(), Expected("03", "03", "03", {"03"}, "EC P-256"));
    EXPECT_EQ(testToken.CertValue("03"), noKeyId);
}

TEST(WriteCertificate, OfTwoOldCertificatesOnlyOneIsReplaced)
{
    TTestToken testToken;
    testToken.Tool("cert", "'" + std::string(TOKEN_SNAPSHOT_DIR) + "/certs/01-noski.der' 'Ключ RSA' 01");
    TOpenToken open = OpenTestToken();
    ASSERT_TRUE(LogInAsUser(*open.session));
    const TKeyRecord record = Record(testToken, "01", testToken.CertFile("01-new.der"));
    EXPECT_EQ(WriteCertificate(*open.session, record), CKR_OK);
    const std::string kid = ToHex(record.kid);
    EXPECT_EQ(testToken.Objects(), Expected("01", kid, kid, {"01", kid}, "Ключ RSA"));
}

TEST(WriteCertificate, EmptyNameGivesAnEmptyLabel)
{
    TTestToken testToken;
    TOpenToken open = OpenTestToken();
    ASSERT_TRUE(LogInAsUser(*open.session));
    TKeyRecord record = Record(testToken, "04", testToken.CertFile("04-new.der"));
    record.name.clear();
    EXPECT_EQ(WriteCertificate(*open.session, record), CKR_OK);
    const std::string kid = ToHex(record.kid);
    const std::vector<std::string> objects = testToken.Objects();
    EXPECT_NE(std::find(objects.begin(), objects.end(), "cert " + kid + " "), objects.end());
}

TEST(WriteCertificate, UnknownKeyOrHiddenPrivateKeyLeavesTheTokenUnchanged)
{
    TTestToken testToken;
    const std::vector<std::string> before = testToken.Objects();
    TOpenToken open = OpenTestToken();

    // Not logged in: the private key is not visible.
    const TKeyRecord record = Record(testToken, "01", testToken.CertFile("01-new.der"));
    EXPECT_EQ(WriteCertificate(*open.session, record), CKR_GENERAL_ERROR);

    ASSERT_TRUE(LogInAsUser(*open.session));
    TKeyRecord stranger = record;
    stranger.pubkey.back() ^= 1;
    EXPECT_EQ(WriteCertificate(*open.session, stranger), CKR_GENERAL_ERROR);
    EXPECT_EQ(testToken.Objects(), before);
}

TEST(WriteCertificate, ModuleFailuresKeepTheTokenConsistent)
{
    const TBytes oldCert = [] {
        TTestToken testToken;
        return testToken.CertFile("01-old.der");
    }();
    const struct {
        const char* faults;
        CK_RV result;
        const char* pub;   // identifiers afterwards; "new" = the certificate's key identifier
        const char* priv;
        std::vector<std::string> certs;
    } cases[] = {
        // Creation refused: the old certificate survives and no identifier changes.
        {"fail:C_CreateObject=0x6", CKR_FUNCTION_FAILED, "01", "01", {"01"}},
        {"fail:C_CreateObject=0x80001234", 0x80001234, "01", "01", {"01"}},
        // The public key keeps its identifier, the others move.
        {"fail:C_SetAttributeValue=0x10@1", CKR_OK, "01", "new", {"new"}},
        {"fail:C_SetAttributeValue=0x10@3", CKR_OK, "new", "01", {"new"}},
        // The old certificate cannot be removed: the new one stands beside it.
        {"fail:C_DestroyObject=0x30", CKR_OK, "new", "new", {"01", "new"}},
        // No object found: the public key is unknown.
        {"fail:C_FindObjects=0x30", CKR_GENERAL_ERROR, "01", "01", {"01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        TTestToken testToken(c.faults);
        TOpenToken open = OpenTestToken(FaultModule);
        ASSERT_TRUE(LogInAsUser(*open.session));
        const TKeyRecord record = Record(testToken, "01", testToken.CertFile("01-new.der"));
        const std::string kid = ToHex(record.kid);
        auto id = [&](const std::string& which) { return which == "new" ? kid : which; };

        EXPECT_EQ(WriteCertificate(*open.session, record), c.result);

        std::vector<std::string> certs;
        for (const std::string& cert : c.certs)
            certs.push_back(id(cert));
        EXPECT_EQ(testToken.Objects(), Expected("01", id(c.pub), id(c.priv), certs, "Ключ RSA"));
        if (c.result != CKR_OK) {
            EXPECT_EQ(testToken.CertValue("01"), oldCert);
        }
    }
}

TEST(WriteCertificate, MissingEntryPointIsRaisedWithItsName)
{
    TTestToken testToken("null:C_CreateObject");
    TOpenToken open = OpenTestToken(FaultModule);
    ASSERT_TRUE(LogInAsUser(*open.session));
    const TKeyRecord record = Record(testToken, "03", testToken.CertFile("03-new.der"));
    try {
        WriteCertificate(*open.session, record);
        FAIL() << "no error raised";
    } catch (const ETokenError& error) {
        EXPECT_STREQ(error.what(), "C_CreateObject API function not available");
    }
    EXPECT_EQ(testToken.Objects(), Expected("03", "03", "03", {"03"}, "EC P-256"));
}
