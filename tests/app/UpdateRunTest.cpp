#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FormRun.h"
#include "TestToken.h"

namespace {
using Args = std::vector<std::string>;
using Objects = std::vector<std::string>;
using Progress = std::vector<std::pair<int, int>>;

const std::string Written1 = "Сертифікат успішно записаний";
const std::string Written2 = "Сертифікати успішно записані (2шт)";
const std::vector<int> BusyThenDefault{crHourGlass, crDefault};

Objects Sorted(Objects objects)
{
    std::sort(objects.begin(), objects.end());
    return objects;
}

// A token with two key pairs, k1 (RSA 2048, CKA_ID 01) and k2 (EC P-256, CKA_ID 02), each holding
// an old self-signed certificate, and runs of the update against it.
class UpdateRun : public ::testing::Test {
public:
    void SetUp() override
    {
        token.AddKeyWithOldCert("rsa2048", "k1", "01");
        token.AddKeyWithOldCert("ec256", "k2", "02");
    }

    // A run as /a makes it: on the first token, with the fixture's folder.
    int Run(const Args& extra = {})
    {
        Args args{"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/a"};
        args.insert(args.end(), extra.begin(), extra.end());
        TForm1 form(view, args);
        return StartForm(form, view);
    }

    // The same through a module that forwards to SoftHSM2 and fails as faults tell it.
    int RunWithFaults(const std::string& faults, const Args& extra)
    {
        setenv("P11FAULT", faults.c_str(), 1);
        Args args{"tokencert", "/m", TOKENCERT_FAULT_MODULE, "/f", token.Folder(), "/a"};
        args.insert(args.end(), extra.begin(), extra.end());
        TForm1 form(view, args);
        return StartForm(form, view);
    }

    std::string InFolder(const std::string& name) const { return token.Folder() + "/" + name; }

    void CopyTokenCertToFolder(const std::string& idHex, const std::string& name)
    {
        Shell("pkcs11-tool --module " + Quoted(TOKENCERT_SOFTHSM) + " --read-object --type cert --id " + idHex +
              " -o " + Quoted(InFolder(name)) + " >/dev/null 2>&1");
    }

    TTestToken token;
    TScriptedView view;
};

TEST_F(UpdateRun, WritesEveryRenewalAndAlignsTheIdentifiers)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    const std::string kid2 = token.Issue("k2", InFolder("k2.crt"), 400, true);

    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_EQ(view.boxes, OneBox(Written2, MbOk));
    EXPECT_TRUE(view.passwordDlg.maxLens.empty());
    EXPECT_EQ(view.cursors, BusyThenDefault);
    EXPECT_EQ(view.progress, (Progress{{0, 2}, {1, 2}, {2, 2}}));
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(token.Objects(), Sorted({"cert " + kid1 + " k1", "cert " + kid2 + " k2", "privkey " + kid1 + " k1",
                                        "privkey " + kid2 + " k2", "pubkey " + kid1 + " k1", "pubkey " + kid2 + " k2"}));
    EXPECT_EQ(token.CertValue(kid1), DerOf(InFolder("k1.cer")));
    EXPECT_EQ(token.CertValue(kid2), DerOf(InFolder("k2.crt")));
}

TEST_F(UpdateRun, IdentifiersTheTokenDoesNotLetChangeAreKeptAndCounted)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    token.Issue("k2", InFolder("k2.cer"), 400);

    EXPECT_EQ(RunWithFaults("fail:C_SetAttributeValue=0x10", {"/p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_EQ(view.boxes, OneBox(Written2 + "\r\nІдентифікатор ключа залишено без змін, бо токен не дозволяє його "
                                            "змінити: 2шт",
                                 MbOk));
    EXPECT_EQ(token.Objects(),
              Sorted({"cert 01 k1", "cert 02 k2", "privkey 01 k1", "privkey 02 k2", "pubkey 01 k1", "pubkey 02 k2"}));
    EXPECT_EQ(token.CertValue("01"), DerOf(InFolder("k1.cer")));
}

TEST_F(UpdateRun, PairsSharingAnIdentifierAreRenewedApart)
{
    token.AddKeyWithOldCert("rsa2048", "k3", "01", true);
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_EQ(view.boxes, OneBox(Written1, MbOk));
    EXPECT_EQ(token.Objects(), Sorted({"cert " + kid1 + " k1", "cert 01 k3", "cert 02 k2", "privkey " + kid1 + " k1",
                                        "privkey 01 k3", "privkey 02 k2", "pubkey " + kid1 + " k1", "pubkey 01 k3",
                                        "pubkey 02 k2"}));
    EXPECT_EQ(token.CertValue(kid1), DerOf(InFolder("k1.cer")));
}

TEST_F(UpdateRun, IdentifierAnotherPairHasIsKeptAndCounted)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    token.AddKeyWithOldCert("ec256", "k3", kid1);

    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_EQ(view.boxes, OneBox(Written1 + "\r\nІдентифікатор ключа залишено без змін, бо його вже має інша "
                                            "ключова пара: 1шт",
                                 MbOk));
    EXPECT_EQ(token.CertValue("01"), DerOf(InFolder("k1.cer")));
    const Objects objects = token.Objects();
    EXPECT_EQ(std::count(objects.begin(), objects.end(), "cert " + kid1 + " k3"), 1);
}

TEST_F(UpdateRun, OneKeyStoredAsTwoPairsIsRenewedOncePerPairAndThenIsUpToDate)
{
    token.AddKeyAgain("k1", "05");
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);
    EXPECT_EQ(view.boxes, OneBox(Written2 + "\r\nІдентифікатор ключа залишено без змін, бо його вже має інша "
                                            "ключова пара: 1шт",
                                 MbOk));
    // Which of the two takes the renewal's identifier follows the order the module lists them.
    const Objects objects = token.Objects();
    const std::string other = std::count(objects.begin(), objects.end(), "pubkey 05 k1") == 1 ? "05" : "01";
    EXPECT_EQ(objects, Sorted({"cert " + kid1 + " k1", "cert 02 k2", "cert " + other + " k1", "privkey " + kid1 + " k1",
                               "privkey 02 k2", "privkey " + other + " k1", "pubkey " + kid1 + " k1", "pubkey 02 k2",
                               "pubkey " + other + " k1"}));

    view = TScriptedView();
    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_NOTHING_NEW);
}

TEST_F(UpdateRun, DeviceGoneWhileTheKeysAreReadIsAnErrorNotAnEmptyToken)
{
    token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(RunWithFaults("fail:C_FindObjects=0x32", {"/p", TTestToken::Pin}), EXIT_FAILED);

    EXPECT_EQ(view.boxes, OneBox("Помилка звернення до токена\r\nC_FindObjects: CKR_DEVICE_REMOVED", MbOk | MbIconError));
}

TEST_F(UpdateRun, OneRenewalIsWrittenAfterThePinDialog)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    CopyTokenCertToFolder("02", "k2-current.cer");
    view.passwordDlg.answers = {TTestToken::Pin};

    EXPECT_EQ(Run(), EXIT_WRITTEN);

    EXPECT_EQ(view.boxes, OneBox(Written1, MbOk));
    EXPECT_EQ(view.passwordDlg.maxLens.size(), 1u);
    EXPECT_EQ(token.Objects(), Sorted({"cert " + kid1 + " k1", "cert 02 k2", "privkey " + kid1 + " k1", "privkey 02 k2",
                                        "pubkey " + kid1 + " k1", "pubkey 02 k2"}));
}

TEST_F(UpdateRun, QuietRunEndsSilently)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(Run({"/q", "/p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(view.cursors, BusyThenDefault);
    EXPECT_EQ(token.CertValue(kid1), DerOf(InFolder("k1.cer")));
}

TEST_F(UpdateRun, WrongPinFromTheCommandLineThenTheDialog)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    view.passwordDlg.answers = {"0000", TTestToken::Pin};

    EXPECT_EQ(Run({"/p", "9999"}), EXIT_WRITTEN);

    EXPECT_EQ(view.boxes, (std::vector<TShownBox>{{"Помилка: Неправильний ПІН-код", TForm1::Caption, MbOk | MbIconError},
                                                  {"Помилка: Неправильний ПІН-код", TForm1::Caption, MbOk | MbIconError},
                                                  {Written1, TForm1::Caption, MbOk}}));
    EXPECT_EQ(view.passwordDlg.maxLens.size(), 2u);
}

TEST_F(UpdateRun, CancelledPinEndsWithoutWordOrWrite)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    const Objects before = token.Objects();
    view.passwordDlg.answers = {std::nullopt};

    EXPECT_EQ(Run(), EXIT_FAILED);

    EXPECT_TRUE(view.boxes.empty());
    EXPECT_TRUE(view.cursors.empty());
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(token.Objects(), before);
}

TEST_F(UpdateRun, KeyWithoutPrivateKeyIsAWriteError)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    token.DropPrivateKey("01");
    const TBytes old = token.CertValue("01");

    EXPECT_EQ(Run({"/q", "/p", TTestToken::Pin}), EXIT_FAILED);

    EXPECT_EQ(view.boxes, OneBox("Помилка запису сертифіката:CKR_GENERAL_ERROR\r\nКод: 00000005\r\nКлюч: k1\r\n"
                                 "Крок: пошук ключової пари (private key not found)",
                                 MbOk | MbIconError));
    EXPECT_EQ(view.cursors, BusyThenDefault);
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(token.CertValue("01"), old);
}

TEST_F(UpdateRun, FailedWriteStopsTheRunAndLaterRecordsAreNotTried)
{
    token.AddKeyWithOldCert("ec384", "k3", "03");
    std::vector<std::string> kids;
    for (const char* label : {"k1", "k2", "k3"})
        kids.push_back(token.Issue(label, InFolder(std::string(label) + ".cer"), 400));

    EXPECT_EQ(RunWithFaults("fail:C_CreateObject=0x30@2", {"/p", TTestToken::Pin}), EXIT_FAILED);

    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_TRUE(view.boxes[0].text.starts_with("Помилка запису сертифіката:CKR_DEVICE_ERROR\r\nКод: 00000030\r\nКлюч: k"));
    EXPECT_TRUE(view.boxes[0].text.ends_with("\r\nКрок: створення нового сертифіката (C_CreateObject: CKR_DEVICE_ERROR)"));
    EXPECT_EQ(view.progress, (Progress{{0, 3}, {1, 3}}));
    EXPECT_EQ(view.cursors, BusyThenDefault);
    // The first stays written; the second and the third keep their old certificates.
    const Objects objects = token.Objects();
    const auto isCert = [](const std::string& object) { return object.starts_with("cert "); };
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(), isCert), 3);
    int written = 0;
    for (const std::string& kid : kids)
        written += !token.CertValue(kid).empty();
    EXPECT_EQ(written, 1);
}

struct VendorCode {
    const char* rv;
    std::string message;
};

class UpdateRunVendorCode : public UpdateRun, public ::testing::WithParamInterface<VendorCode> {};

TEST_P(UpdateRunVendorCode, IsShownByNameOrInHex)
{
    token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(RunWithFaults(std::string("fail:C_CreateObject=") + GetParam().rv, {"/p", TTestToken::Pin}), EXIT_FAILED);

    EXPECT_EQ(view.boxes, OneBox(GetParam().message, MbOk | MbIconError));
}

INSTANTIATE_TEST_SUITE_P(
    UpdateRun, UpdateRunVendorCode,
    ::testing::Values(VendorCode{"0x80000000", "Помилка запису сертифіката:CKR_VENDOR_DEFINED\r\nКод: 80000000\r\n"
                                               "Ключ: k1\r\nКрок: створення нового сертифіката "
                                               "(C_CreateObject: CKR_VENDOR_DEFINED)"},
                      VendorCode{"0x80000123", "Помилка запису сертифіката:0x80000123\r\nКод: 80000123\r\n"
                                               "Ключ: k1\r\nКрок: створення нового сертифіката "
                                               "(C_CreateObject: 0x80000123)"}));

TEST_F(UpdateRun, ErrorRaisedInTheWriteLoopIsReportedWithTheCursorBack)
{
    token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(RunWithFaults("null:C_CreateObject", {"/p", TTestToken::Pin}), EXIT_FAILED);

    EXPECT_EQ(view.boxes, OneBox("Помилка запису сертифіката:CKR_FUNCTION_NOT_SUPPORTED\r\nКод: 00000054\r\n"
                                 "Ключ: k1\r\nКрок: створення нового сертифіката "
                                 "(C_CreateObject API function not available)",
                                 MbOk | MbIconError));
    EXPECT_EQ(view.cursors, BusyThenDefault);
    EXPECT_TRUE(view.closed);
}

// Runs that find nothing to write: their message, their status, no PIN asked, the token untouched.
struct NothingToWrite {
    const char* name;
    std::function<void(UpdateRun&)> folder;
    int status;
    std::string message;
};

class UpdateRunWithoutWrite : public UpdateRun, public ::testing::WithParamInterface<NothingToWrite> {};

TEST_P(UpdateRunWithoutWrite, EndsWithItsMessage)
{
    GetParam().folder(*this);
    const Objects before = token.Objects();

    EXPECT_EQ(Run(), GetParam().status);

    EXPECT_EQ(view.boxes, OneBox(GetParam().message, MbOk | MbIconError));
    EXPECT_TRUE(view.passwordDlg.maxLens.empty());
    EXPECT_TRUE(view.cursors.empty());
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(token.Objects(), before);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateRun, UpdateRunWithoutWrite,
    ::testing::Values(
        NothingToWrite{"SameAsOnToken",
                       [](UpdateRun& run) {
                           run.CopyTokenCertToFolder("01", "k1.cer");
                           run.CopyTokenCertToFolder("02", "k2.cer");
                       },
                       EXIT_NOTHING_NEW, "Не знайдено оновлених сертифікатів"},
        NothingToWrite{"StrangerAndOlder",
                       [](UpdateRun& run) {
                           run.token.IssueForStranger(run.InFolder("stranger.cer"));
                           run.token.SelfSigned("k1", run.InFolder("k1-older.cer"), 10);
                       },
                       EXIT_NO_MATCH, "Відповідних сертифікатів не знайдено"},
        NothingToWrite{"EmptyFolder", [](UpdateRun&) {}, EXIT_NO_MATCH, "Відповідних сертифікатів не знайдено"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateRunOnEmptyToken, SaysNoKeyAfterScanningTheFolder)
{
    TTestToken token;
    token.IssueForStranger(token.Folder() + "/stranger.cer");
    TScriptedView view;
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/a"});

    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);

    EXPECT_EQ(view.boxes, OneBox("На токені не знайдено жодного ключа", MbOk | MbIconError));
    EXPECT_TRUE(view.closed);
}

TEST_F(UpdateRun, WindowRunsAgainOnANewSessionWithTheFolderReadAfresh)
{
    const std::string first = token.Folder() + "/first", second = token.Folder() + "/second";
    Shell("mkdir " + Quoted(first) + " " + Quoted(second));
    const std::string kid1 = token.Issue("k1", first + "/k1.cer", 400);
    const std::string kid2 = token.Issue("k2", second + "/k2.cer", 400);
    view.passwordDlg.answers = {TTestToken::Pin, TTestToken::Pin};

    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", first});
    EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN);
    EXPECT_TRUE(view.boxes.empty());

    form.BtUpdateClick();
    view.folder = second;
    form.BtUpdateClick();
    form.BtUpdateClick();

    EXPECT_EQ(view.boxes, (std::vector<TShownBox>{{Written1, TForm1::Caption, MbOk},
                                                  {Written1, TForm1::Caption, MbOk},
                                                  {"Не знайдено оновлених сертифікатів", TForm1::Caption,
                                                   MbOk | MbIconError}}));
    // Logging in ends with the last session: the PIN asked again shows the first session was closed.
    EXPECT_EQ(view.passwordDlg.maxLens.size(), 2u);
    EXPECT_EQ(token.CertValue(kid1), DerOf(first + "/k1.cer"));
    EXPECT_EQ(token.CertValue(kid2), DerOf(second + "/k2.cer"));
    EXPECT_FALSE(view.closed);
    EXPECT_EQ(form.ExitStatus(), EXIT_WRITTEN);
}
}
