// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>

#include "OpenTestToken.h"
#include "der/CertPaths.h"
#include "der/DerCodec.h"
#include "token/CertWrite.h"
#include "p11/Pkcs11Session.h"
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
TKeyRecord Record(const TSnapshotToken& testToken, const std::string& idHex, const TBytes& cert)
{
    TKeyRecord record;
    record.pubkey = testToken.Witness(idHex);
    record.name = Labels.at(std::stoul(idHex) - 1);
    record.cert = cert;
    record.kid = KeyIdentifier(cert);
    return record;
}

// Keeps the copies in memory; refuses them when told to.
class TKeptCopies : public TCertificateKeeper {
public:
    std::string Keep(const TKeptCertificate& certificate) override
    {
        if (refuse)
            throw std::runtime_error("disk full");
        kept.push_back(certificate);
        return "copy" + std::to_string(kept.size());
    }
    void MarkNotPutBack(const std::string& name, const TKeptCertificate&) override { marked.push_back(name); }

    bool refuse = false;
    std::vector<TKeptCertificate> kept;
    std::vector<std::string> marked;
};

TOpenToken LoggedIn(const std::string& module = SoftHsmModule)
{
    TOpenToken open = OpenTestToken(module);
    if (!LogInAsUser(*open.session))
        throw std::runtime_error("login refused");
    return open;
}

TIdOutcome Write(TOpenToken& open, const TKeyRecord& record)
{
    TKeptCopies copies;
    return WriteCertificate(*open.session, *open.objects, record, copies);
}

// The write's error; fails the test when there is none.
std::optional<ECertWriteError> WriteError(TOpenToken& open, const TKeyRecord& record, TKeptCopies& copies)
{
    try {
        (void)WriteCertificate(*open.session, *open.objects, record, copies);  // only its error is looked at
    } catch (const ECertWriteError& error) {
        return error;
    }
    ADD_FAILURE() << "the write succeeded";
    return std::nullopt;
}

std::optional<ECertWriteError> WriteError(TOpenToken& open, const TKeyRecord& record)
{
    TKeptCopies copies;
    return WriteError(open, record, copies);
}
}  // namespace

TEST(WriteCertificate, ReplacesOrAddsTheCertificateAndAlignsIdentifiers)
{
    for (const char* id : {"01", "02", "03", "04", "05", "06"}) {
        SCOPED_TRACE(id);
        TSnapshotToken testToken;
        TOpenToken open = LoggedIn();
        const TBytes cert = testToken.CertFile(std::string(id) + "-new.der");
        const TKeyRecord record = Record(testToken, id, cert);
        ASSERT_FALSE(record.kid.empty());
        TKeptCopies copies;

        EXPECT_EQ(WriteCertificate(*open.session, *open.objects, record, copies), TIdOutcome::Aligned);

        const std::string kid = HexDigits(record.kid);
        EXPECT_EQ(testToken.Objects(), Expected(id, kid, kid, {kid}, record.name));
        EXPECT_EQ(testToken.CertValue(kid), cert);
        // The old certificate, where the pair had one, was kept before it went.
        const bool hadOld = id != std::string("02") && id != std::string("04");
        ASSERT_EQ(copies.kept.size(), hadOld ? 1u : 0u);
        if (hadOld) {
            EXPECT_EQ(copies.kept[0].value, testToken.CertFile(std::string(id) + "-old.der"));
            EXPECT_EQ(copies.kept[0].id, FromHex(id));
            EXPECT_EQ(copies.kept[0].label, record.name);
        }
    }
}

TEST(WriteCertificate, KeepsTheIdentifierWhenItIsUnchangedOrTheCertificateHasNone)
{
    TSnapshotToken testToken;
    TOpenToken open = LoggedIn();

    TKeyRecord same = Record(testToken, "01", testToken.CertFile("01-new.der"));
    same.kid = {0x01};
    EXPECT_EQ(Write(open, same), TIdOutcome::Aligned);
    EXPECT_EQ(testToken.Objects(), Expected("01", "01", "01", {"01"}, "Ключ RSA"));
    EXPECT_EQ(testToken.CertValue("01"), same.cert);

    const TBytes noKeyId = testToken.CertFile("03-noski.der");
    TKeyRecord bare = Record(testToken, "03", noKeyId);
    ASSERT_TRUE(bare.kid.empty());
    EXPECT_EQ(Write(open, bare), TIdOutcome::Aligned);
    EXPECT_EQ(testToken.Objects(), Expected("03", "03", "03", {"03"}, "EC P-256"));
    EXPECT_EQ(testToken.CertValue("03"), noKeyId);
}

TEST(WriteCertificate, RenewalAnInterruptedWriteLeftBesideTheOldIsKeptAndTheOldRemoved)
{
    TSnapshotToken testToken;
    const TBytes renewal = testToken.CertFile("03-noski.der");
    testToken.Tool("cert", "'" + std::string(TOKEN_SNAPSHOT_DIR) + "/certs/03-noski.der' 'EC P-256' 03");
    TOpenToken open = LoggedIn();

    EXPECT_EQ(Write(open, Record(testToken, "03", renewal)), TIdOutcome::Aligned);

    EXPECT_EQ(testToken.Objects(), Expected("03", "03", "03", {"03"}, "EC P-256"));
    EXPECT_EQ(testToken.CertValue("03"), renewal);
}

TEST(WriteCertificate, EveryCertificateOfThePairIsReplacedAndOthersUnderItsIdStay)
{
    TSnapshotToken testToken;
    const std::string certs = std::string(TOKEN_SNAPSHOT_DIR) + "/certs/";
    testToken.Tool("cert", "'" + certs + "01-noski.der' 'Ключ RSA' 01");  // a second one of the pair
    testToken.Tool("cert", "'" + certs + "04-old.der' 'CA' 01");          // another key's, under 01
    TOpenToken open = LoggedIn();
    const TKeyRecord record = Record(testToken, "01", testToken.CertFile("01-new.der"));

    EXPECT_EQ(Write(open, record), TIdOutcome::Aligned);

    const std::string kid = HexDigits(record.kid);
    std::vector<std::string> expected = Expected("01", kid, kid, {kid}, "Ключ RSA");
    expected.push_back("cert 01 CA");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testToken.Objects(), expected);
}

TEST(WriteCertificate, EmptyNameGivesAnEmptyLabel)
{
    TSnapshotToken testToken;
    TOpenToken open = LoggedIn();
    TKeyRecord record = Record(testToken, "04", testToken.CertFile("04-new.der"));
    record.name.clear();
    ASSERT_EQ(Write(open, record), TIdOutcome::Aligned);
    const std::string kid = HexDigits(record.kid);
    const std::vector<std::string> objects = testToken.Objects();
    EXPECT_NE(std::find(objects.begin(), objects.end(), "cert " + kid + " "), objects.end());
}

TEST(WriteCertificate, UnknownKeyOrHiddenPrivateKeyLeavesTheTokenUnchanged)
{
    TSnapshotToken testToken;
    const std::vector<std::string> before = testToken.Objects();
    TOpenToken open = OpenTestToken();

    // Not logged in: the private key is not visible.
    const TKeyRecord record = Record(testToken, "01", testToken.CertFile("01-new.der"));
    std::optional<ECertWriteError> error = WriteError(open, record);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Step(), TWriteStep::FindKeys);
    EXPECT_EQ(error->Rv(), CKR_GENERAL_ERROR);

    ASSERT_TRUE(LogInAsUser(*open.session));
    TKeyRecord stranger = record;
    stranger.pubkey.back() ^= 1;
    error = WriteError(open, stranger);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Step(), TWriteStep::FindKeys);
    EXPECT_EQ(testToken.Objects(), before);
}

TEST(WriteCertificate, ARefusedStepPutsBackWhatTheWriteChanged)
{
    const struct {
        const char* faults;
        TWriteStep step;
        CK_RV rv;
        const char* what = nullptr;
    } cases[] = {
        // Refused beside the old certificate and again after its removal: the old one is
        // created again.
        {"fail:C_CreateObject[CKO_CERTIFICATE#1-2]=0x6", TWriteStep::CreateCertificate, CKR_FUNCTION_FAILED},
        {"fail:C_CreateObject[CKO_CERTIFICATE#1-2]=0x80001234", TWriteStep::CreateCertificate, 0x80001234},
        // A token that takes no write: the old certificate is never removed.
        {"fail:C_CreateObject=0x30", TWriteStep::CreateCertificate, CKR_DEVICE_ERROR},
        {"fail:C_SetAttributeValue[CKO_PRIVATE_KEY]=0x30", TWriteStep::ChangePrivateKeyId, CKR_DEVICE_ERROR},
        {"fail:C_DestroyObject[CKO_CERTIFICATE#1]=0x30", TWriteStep::RemoveOldCertificate, CKR_DEVICE_ERROR},
        {"fail:C_SetAttributeValue[CKO_PUBLIC_KEY]=0x30", TWriteStep::ChangePublicKeyId, CKR_DEVICE_ERROR},
        {"fail:C_FindObjects=0x30", TWriteStep::FindKeys, CKR_DEVICE_ERROR},
        {"fail:C_GetAttributeValue[CKO_PUBLIC_KEY]=0x30", TWriteStep::FindKeys, CKR_DEVICE_ERROR},
        // A module that answers CKR_OK to a change of a key's CKA_ID and keeps the old one: the
        // keys are read back.
        {"ignoreid:2", TWriteStep::Verify, CKR_GENERAL_ERROR, "токен повертає для ключа інший CKA_ID, ніж записано"},
        {"ignoreid:3", TWriteStep::Verify, CKR_GENERAL_ERROR, "токен повертає для ключа інший CKA_ID, ніж записано"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        TSnapshotToken testToken(c.faults);
        const TBytes oldCert = testToken.CertFile("01-old.der");
        TOpenToken open = LoggedIn(FaultModule);
        const TKeyRecord record = Record(testToken, "01", testToken.CertFile("01-new.der"));

        std::optional<ECertWriteError> error = WriteError(open, record);

        ASSERT_TRUE(error);
        EXPECT_EQ(error->Step(), c.step);
        EXPECT_EQ(error->Rv(), c.rv);
        if (c.what) {
            EXPECT_STREQ(error->what(), c.what);
        }
        EXPECT_EQ(testToken.Objects(), Expected("01", "01", "01", {"01"}, "Ключ RSA"));
        EXPECT_EQ(testToken.CertValue("01"), oldCert);
        EXPECT_TRUE(error->UndoRefusals().empty());
    }
}

TEST(WriteCertificate, CopyThatCannotBeSavedKeepsTheOldCertificateOnTheToken)
{
    // Beside the old one (the write removes it at the end), and refused there (it goes first).
    for (const char* faults : {"", "fail:C_CreateObject[CKO_CERTIFICATE#1]=0x13"}) {
        SCOPED_TRACE(faults);
        TSnapshotToken testToken(faults);
        TOpenToken open = LoggedIn(FaultModule);
        TKeptCopies copies;
        copies.refuse = true;

        std::optional<ECertWriteError> error =
            WriteError(open, Record(testToken, "01", testToken.CertFile("01-new.der")), copies);

        ASSERT_TRUE(error);
        EXPECT_EQ(error->Step(), TWriteStep::SaveOldCertificate);
        EXPECT_STREQ(error->what(), "disk full");
        EXPECT_EQ(testToken.Objects(), Expected("01", "01", "01", {"01"}, "Ключ RSA"));
        EXPECT_EQ(testToken.CertValue("01"), testToken.CertFile("01-old.der"));
    }
}

// Refused beside the old certificate, after its removal and when it is to be put back: the
// old certificate is only in its copy, and the error says so.
TEST(WriteCertificate, OldCertificateThatCannotBePutBackIsNamedAndMarked)
{
    for (const char* code : {"0x5", "0x6", "0x13", "0x31", "0xD1"}) {
        SCOPED_TRACE(code);
        TSnapshotToken testToken(std::string("fail:C_CreateObject=") + code);
        TOpenToken open = LoggedIn(FaultModule);
        TKeptCopies copies;

        std::optional<ECertWriteError> error =
            WriteError(open, Record(testToken, "01", testToken.CertFile("01-new.der")), copies);

        ASSERT_TRUE(error);
        EXPECT_EQ(error->Step(), TWriteStep::CreateCertificate);
        EXPECT_EQ(error->Rv(), std::stoul(code, nullptr, 16));
        ASSERT_EQ(error->UndoRefusals().size(), 1u);
        EXPECT_EQ(error->UndoRefusals()[0].step, TWriteStep::RemoveOldCertificate);
        EXPECT_EQ(error->UndoRefusals()[0].keptName, "copy1");
        EXPECT_EQ(copies.marked, std::vector<std::string>{"copy1"});
        ASSERT_EQ(copies.kept.size(), 1u);
        EXPECT_EQ(copies.kept[0].value, testToken.CertFile("01-old.der"));
        EXPECT_FALSE(testToken.CertValue("01"));
    }
}

TEST(WriteCertificate, PutBackStoresTheCopyOnlyWhereThePairHasNoCertificate)
{
    TSnapshotToken testToken;
    testToken.Tool("cert", "'" + std::string(TOKEN_SNAPSHOT_DIR) + "/certs/02-old.der' 'RSA 4096' 02");
    TOpenToken open = LoggedIn();
    const TKeptCertificate lost{testToken.CertFile("04-old.der"), FromHex("04"), "EC P-384"};
    const TKeptCertificate there{testToken.CertFile("02-old.der"), FromHex("02"), "RSA 4096"};
    const TKeptCertificate renewed{testToken.CertFile("03-new.der"), FromHex("03"), "EC P-256"};

    EXPECT_TRUE(PutBackCertificate(*open.session, *open.objects, lost));
    EXPECT_FALSE(PutBackCertificate(*open.session, *open.objects, lost));
    EXPECT_FALSE(PutBackCertificate(*open.session, *open.objects, there));
    EXPECT_FALSE(PutBackCertificate(*open.session, *open.objects, renewed)) << "the pair holds its old certificate";

    std::vector<std::string> expected = Expected("", "", "", {}, "");
    expected.push_back("cert 02 RSA 4096");
    expected.push_back("cert 04 EC P-384");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testToken.Objects(), expected);
    EXPECT_EQ(testToken.CertValue("04"), lost.value);
}

TEST(WriteCertificate, IdentifierTheTokenDoesNotLetChangeIsKept)
{
    // Both keys' identifiers, or only the public key's (refused after the private key has
    // moved), or only the private key's.
    for (const char* faults : {"fail:C_SetAttributeValue=0x10", "fail:C_SetAttributeValue=0x1B",
                               "fail:C_SetAttributeValue=0x54", "fail:C_SetAttributeValue[CKO_PUBLIC_KEY]=0x10",
                               "fixedid:2=0x10", "fixedid:2=0x1B", "fixedid:2=0x54", "fixedid:3=0x1B"}) {
        SCOPED_TRACE(faults);
        TSnapshotToken testToken(faults);
        TOpenToken open = LoggedIn(FaultModule);
        const TKeyRecord record = Record(testToken, "01", testToken.CertFile("01-new.der"));

        EXPECT_EQ(Write(open, record), TIdOutcome::KeptReadOnly);

        EXPECT_EQ(testToken.Objects(), Expected("01", "01", "01", {"01"}, "Ключ RSA"));
        EXPECT_EQ(testToken.CertValue("01"), record.cert);
    }
}

TEST(WriteCertificate, TokenRefusingTheNewBesideTheOldGetsItAfterTheOldIsRemoved)
{
    TSnapshotToken testToken("fail:C_CreateObject[CKO_CERTIFICATE#1]=0x13");
    TOpenToken open = LoggedIn(FaultModule);
    const TKeyRecord record = Record(testToken, "01", testToken.CertFile("01-new.der"));

    EXPECT_EQ(Write(open, record), TIdOutcome::Aligned);

    const std::string kid = HexDigits(record.kid);
    EXPECT_EQ(testToken.Objects(), Expected("01", kid, kid, {kid}, "Ключ RSA"));
    EXPECT_EQ(testToken.CertValue(kid), record.cert);
}

namespace {
// What a write of 01's renewal left when it was cut short after moving the private key: the
// renewal and the private key under the renewal's identifier, the public key and the old
// certificate under 01.
std::string InterruptAfterThePrivateKeyMoved(const TSnapshotToken& testToken, const TKeyRecord& record)
{
    const std::string kid = HexDigits(record.kid);
    testToken.Tool("cert", "'" + std::string(TOKEN_SNAPSHOT_DIR) + "/certs/01-new.der' 'Ключ RSA' " + kid);
    Shell("pkcs11-tool --module " + Quoted(SoftHsmModule) + " --login --pin " + TTokenFolder::Pin +
          " --type privkey --id 01 --set-id " + kid + " >/dev/null 2>&1");
    return kid;
}
}  // namespace

// The public key's identifier is read-only, so the write is planned again under the pair's own;
// the token refuses that plan's create beside the certificates there, so it is planned once
// more with them removed first. Each plan starts from the token as the refused one left it.
TEST(WriteCertificate, RecoveryFromAnInterruptedWriteEndsWithThePairWholeOrFailsWithItAsItWas)
{
    // The create of the second plan refused (the first create puts the old certificate back
    // after the first plan), or that of the third as well.
    for (const char* refusedCreates : {"#2", "#2-3"}) {
        SCOPED_TRACE(refusedCreates);
        TSnapshotToken testToken(std::string("fixedid:2=0x10,fail:C_CreateObject[CKO_CERTIFICATE") + refusedCreates +
                                 "]=0x13");
        const TKeyRecord record = Record(testToken, "01", testToken.CertFile("01-new.der"));
        const std::string kid = InterruptAfterThePrivateKeyMoved(testToken, record);
        const std::vector<std::string> left = testToken.Objects();
        ASSERT_NE(std::find(left.begin(), left.end(), "privkey " + kid + " Ключ RSA"), left.end());
        TOpenToken open = LoggedIn(FaultModule);
        TKeptCopies copies;

        if (std::string(refusedCreates) == "#2") {
            EXPECT_EQ(WriteCertificate(*open.session, *open.objects, record, copies), TIdOutcome::KeptReadOnly);
            EXPECT_EQ(testToken.Objects(), Expected("01", "01", "01", {"01"}, "Ключ RSA"));
            EXPECT_EQ(testToken.CertValue("01"), record.cert);
        } else {
            std::optional<ECertWriteError> error = WriteError(open, record, copies);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->Step(), TWriteStep::CreateCertificate);
            EXPECT_EQ(error->Rv(), CKR_ATTRIBUTE_VALUE_INVALID);
            EXPECT_TRUE(error->UndoRefusals().empty());
            EXPECT_EQ(testToken.Objects(), left);
            EXPECT_EQ(testToken.CertValue("01"), testToken.CertFile("01-old.der"));
        }
    }
}

TEST(WriteCertificate, MissingEntryPointIsAWriteErrorThatChangesNothing)
{
    TSnapshotToken testToken("null:C_CreateObject");
    TOpenToken open = LoggedIn(FaultModule);
    const TKeyRecord record = Record(testToken, "03", testToken.CertFile("03-new.der"));
    std::optional<ECertWriteError> error = WriteError(open, record);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Step(), TWriteStep::CreateCertificate);
    EXPECT_STREQ(error->what(), "C_CreateObject API function not available");
    EXPECT_EQ(testToken.Objects(), Expected("03", "03", "03", {"03"}, "EC P-256"));
}

// A busy card: far more certificates than key pairs (a CA store; 60 beside six pairs is well
// past the point), so that the inventory reads only those under the identifiers the job
// looks at.
TEST(WriteCertificate, TokenWithManyOtherCertificatesStillShowsThePairsAndTheTakenIdentifier)
{
    TSnapshotToken testToken;
    const TKeyRecord record = Record(testToken, "01", testToken.CertFile("01-new.der"));
    // Another pair's certificate under the renewal's identifier.
    const std::string certs = std::string(TOKEN_SNAPSHOT_DIR) + "/certs/";
    testToken.Tool("cert", "'" + certs + "03-old.der' 'EC P-256' " + HexDigits(record.kid));
    TTempDir temp;
    Shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout /dev/null -subj /CN=CA "
          "-days 30 -outform DER -out '" +
          temp.Path() + "/ca.der' 2>/dev/null");
    const TBytes stranger = ReadFile(temp.Path() + "/ca.der");
    TOpenToken open = LoggedIn();
    for (int i = 0; i < 60; ++i) {
        TPKCS11AttributeTemplate certificate =
            CertificateTemplate("CA", {0xCA, static_cast<unsigned char>(i)}, stranger);
        (void)open.session->CreateObject(certificate);
    }

    const std::vector<TKeyRecord> keys = LoadTokenKeys(*open.objects);
    ASSERT_EQ(keys.size(), Labels.size());
    for (const TKeyRecord& key : keys) {
        const std::string id = HexDigits(key.kid);
        SCOPED_TRACE(id);
        const bool holds = id == "01" || id == "03" || id == "05" || id == "06";
        EXPECT_EQ(key.cert, holds ? testToken.CertFile(id + "-old.der") : TBytes{});
    }

    TKeptCopies copies;
    EXPECT_EQ(WriteCertificate(*open.session, *open.objects, record, copies), TIdOutcome::KeptTaken);
    EXPECT_EQ(testToken.CertValue("01"), record.cert);
    ASSERT_EQ(copies.kept.size(), 1u);
    EXPECT_EQ(copies.kept[0].value, testToken.CertFile("01-old.der"));
    EXPECT_EQ(copies.kept[0].label, "Ключ RSA");
    EXPECT_EQ(testToken.CertValue(HexDigits(record.kid)), testToken.CertFile("03-old.der"));
}
