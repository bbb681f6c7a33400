// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FormRun.h"
#include "TestToken.h"
#include "app/LoginTexts.h"

namespace {
using Args = std::vector<std::string>;
using Objects = std::vector<std::string>;
using Progress = std::vector<std::pair<int, int>>;

// Compared in full against a box's text, so a run that writes one certificate must show exactly
// this and nothing after it.
const std::string Written1 = "Сертифікат успішно записаний";
// The count "(2шт)" is part of the text, so this matches only a run that wrote two certificates.
const std::string Written2 = "Сертифікати успішно записані (2шт)";
// The cursor sequence of a run that reaches the write: busy first, default last. Runs that end
// before any write (cancelled PIN, nothing to write, a plan) leave view.cursors empty instead.
const std::vector<int> BusyThenDefault{crHourGlass, crDefault};

// Whether the heap or an anonymous mapping of this process holds text: where a secret's copy
// would linger (the stack is left out; the caller keeps its own copy there).
bool HeapHolds(const std::string& text)
{
    // Each line of /proc/self/maps is "start-end perms offset device inode [name]"; anonymous
    // mappings have no name field.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, name;
        // When a line has no name field, the extraction into name fails and name stays empty, so
        // an empty name marks an anonymous mapping.
        fields >> range >> perms >> offset >> device >> inode >> name;
        // Only writable mappings are scanned, and only unnamed ones or the heap. The stack
        // ("[stack]"), file mappings and read-only regions are skipped; a line like "7f00-7f80
        // rw-p 00000000 00:00 0" is scanned.
        if (perms.substr(0, 2) != "rw" || !(name.empty() || name == "[heap]"))
            continue;
        // The range splits at its dash into two hexadecimal addresses.
        const std::size_t dash = range.find('-');
        // Base 16, since maps prints addresses in hex without a 0x prefix.
        auto* begin = reinterpret_cast<const char*>(std::stoull(range.substr(0, dash), nullptr, 16));
        auto* end = reinterpret_cast<const char*>(std::stoull(range.substr(dash + 1), nullptr, 16));
        // memmem searches the whole region byte by byte, so a match anywhere in it, even in freed
        // memory, counts as a copy.
        if (memmem(begin, static_cast<std::size_t>(end - begin), text.data(), text.size()) != nullptr)
            return true;
    }
    // False also when /proc/self/maps cannot be read, since the loop then never runs.
    return false;
}

// Takes its argument by value and sorts the copy, so the expected object lists can be written in
// any order; they equal token.Objects() only if that result is in the same sorted order.
Objects Sorted(Objects objects)
{
    std::sort(objects.begin(), objects.end());
    return objects;
}

// A date of a certificate file as openssl and date read it: YYYY-MM-DD. field: -startdate or -enddate.
std::string DateOf(const std::string& certFile, const std::string& field)
{
    // A file whose DER form equals its raw bytes is DER already; anything else is read as PEM.
    const std::string form = DerOf(certFile) == ReadFile(certFile) ? "DER" : "PEM";
    // openssl prints "notAfter=<date>" (or "notBefore=<date>"); cut keeps the part after '=', and
    // date -u turns it into %F, YYYY-MM-DD in UTC.
    std::string date = Capture("date -u -d \"$(openssl x509 -inform " + form + " -in " + Quoted(certFile) + " -noout " +
                               field + " | cut -d= -f2)\" +%F");
    // Capture keeps the shell's trailing newline; it is stripped so the date can be spliced into
    // expected lines.
    while (!date.empty() && date.back() == '\n')
        date.pop_back();
    return date;
}

std::string NotAfterOf(const std::string& certFile)
{
    // "-enddate" gives notAfter, the date every "дійсний до" text names.
    return DateOf(certFile, "-enddate");
}

// The moment days from now, as openssl ca takes it.
std::string DaysFromNow(int days)
{
    // The long literal keeps days * 86400 in long arithmetic. Negative days give a past moment:
    // DaysFromNow(-2) is two days ago.
    const std::time_t moment = std::time(nullptr) + days * 86400L;
    // 14 digits, the 'Z' and the terminating NUL fill exactly 16 bytes.
    char text[16];
    // gmtime, because the trailing Z marks UTC; the format gives YYYYMMDDHHMMSSZ.
    std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", std::gmtime(&moment));
    return text;
}

// The line a written certificate gets: the pair's label, the subject CN (the tests' certificates
// are named after their key), notAfter and the identifier.
std::string WrittenLine(const std::string& label, const std::string& certFile, const std::string& id)
{
    // The label appears twice: once as the pair's label and once as the certificate's CN. For k1
    // the line is "«k1»: «k1», дійсний до YYYY-MM-DD, CKA_ID <id>", with the date read back from
    // the file by NotAfterOf.
    return "«" + label + "»: «" + label + "», дійсний до " + NotAfterOf(certFile) + ", CKA_ID " + id;
}

// A token with two key pairs, k1 (RSA 2048, CKA_ID 01) and k2 (EC P-256, CKA_ID 02), each holding
// an old self-signed certificate, and runs of the update against it.
class UpdateRun : public ::testing::Test {
public:
    // The TTestToken member is built before SetUp runs, so the pairs are added to a token that
    // already exists.
    void SetUp() override
    {
        // Many tests below rely on k1 sitting under CKA_ID 01 and k2 under CKA_ID 02 until a write
        // moves them.
        token.AddKeyWithOldCert("rsa2048", "k1", "01");
        token.AddKeyWithOldCert("ec256", "k2", "02");
    }

    // A run as /a makes it: on the first token, with the fixture's folder.
    int Run(const Args& extra = {})
    {
        // The extra arguments go after the fixed ones, so a test's own options follow /a on the
        // command line.
        Args args{"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/a"};
        args.insert(args.end(), extra.begin(), extra.end());
        // Each call builds a new form over the fixture's single view. The view keeps what earlier
        // runs recorded, which is why tests that run twice replace view with a fresh TScriptedView
        // between runs.
        TForm1 form(view, args);
        return StartForm(form, view);
    }

    // The same through a module that forwards to SoftHSM2 and fails as faults tell it.
    int RunWithFaults(const std::string& faults, const Args& extra)
    {
        // The variable stays set after this returns. A later Run() goes to TOKENCERT_SOFTHSM
        // directly, not through the fault module, so it does not see the variable.
        setenv("P11FAULT", faults.c_str(), 1);
        Args args{"tokencert", "/m", TOKENCERT_FAULT_MODULE, "/f", token.Folder(), "/a"};
        args.insert(args.end(), extra.begin(), extra.end());
        TForm1 form(view, args);
        return StartForm(form, view);
    }

    std::string InFolder(const std::string& name) const { return token.Folder() + "/" + name; }

    // The file gets the token's own certificate for that CKA_ID. The folder then holds a
    // certificate identical to the token's, the "nothing new" case. pkcs11-tool's output is
    // discarded.
    void CopyTokenCertToFolder(const std::string& idHex, const std::string& name)
    {
        Shell("pkcs11-tool --module " + Quoted(TOKENCERT_SOFTHSM) + " --read-object --type cert --id " + idHex +
              " -o " + Quoted(InFolder(name)) + " >/dev/null 2>&1");
    }

    // Folders for presses one after another in one window: first holds a renewal of k1, second
    // one of k2.
    struct TwoRenewals {
        // kid1 and kid2 are the identifiers Issue returns for each renewal; the press that writes
        // one moves its pair to that identifier.
        std::string first, second, kid1, kid2;
    };
    TwoRenewals RenewalsInTwoFolders()
    {
        // Both subfolders sit inside the token's folder; the two identifiers are filled in once
        // the renewals are issued.
        TwoRenewals renewals{token.Folder() + "/first", token.Folder() + "/second", {}, {}};
        // mkdir fails if the folders exist, so this is called at most once per test.
        Shell("mkdir " + Quoted(renewals.first) + " " + Quoted(renewals.second));
        // Issued for 400 days, which outlasts the old certificates (OldCertDays, 60 per the note
        // further down), so each counts as a renewal.
        renewals.kid1 = token.Issue("k1", renewals.first + "/k1.cer", 400);
        renewals.kid2 = token.Issue("k2", renewals.second + "/k2.cer", 400);
        return renewals;
    }

    // The token is declared before the view, so it is built first and destroyed last.
    TTestToken token;
    TScriptedView view;
};

TEST_F(UpdateRun, WritesEveryRenewalAndAlignsTheIdentifiers)
{
    // The fourth Issue argument differs between the two renewals, and the folder also mixes the
    // .cer and .crt extensions.
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    const std::string kid2 = token.Issue("k2", InFolder("k2.crt"), 400, true);

    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);

    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, Written2);
    EXPECT_EQ(view.boxes[0].flags, MbOk);
    // One line per certificate, in the order the token lists its keys.
    const std::string& details = view.boxes[0].details;
    // The token may list k1 or k2 first, so either order of the two lines is accepted.
    const std::string line1 = WrittenLine("k1", InFolder("k1.cer"), kid1),
                      line2 = WrittenLine("k2", InFolder("k2.crt"), kid2);
    EXPECT_TRUE(details == line1 + "\r\n" + line2 || details == line2 + "\r\n" + line1) << details;
    EXPECT_TRUE(view.passwordDlg.maxLens.empty());
    EXPECT_EQ(view.cursors, BusyThenDefault);
    // Pairs of (done, total): 0 of 2 before the first write, then one step after each written
    // certificate.
    EXPECT_EQ(view.progress, (Progress{{0, 2}, {1, 2}, {2, 2}}));
    // The key whose pair comes next, in the token's order; none once all are written.
    ASSERT_EQ(view.progressKeys.size(), 3u);
    // progressKeys runs alongside progress: the key whose pair comes next at each step, then ""
    // once the last one is written.
    EXPECT_TRUE((view.progressKeys == std::vector<std::string>{"k1", "k2", ""} ||
                 view.progressKeys == std::vector<std::string>{"k2", "k1", ""}));
    EXPECT_TRUE(view.closed);
    // Objects() entries read "type CKA_ID label". After the write, the certificate, private key
    // and public key of each pair all carry the renewal's identifier.
    EXPECT_EQ(token.Objects(),
              Sorted({"cert " + kid1 + " k1", "cert " + kid2 + " k2", "privkey " + kid1 + " k1",
                      "privkey " + kid2 + " k2", "pubkey " + kid1 + " k1", "pubkey " + kid2 + " k2"}));
    EXPECT_EQ(token.CertValue(kid1), DerOf(InFolder("k1.cer")));
    EXPECT_EQ(token.CertValue(kid2), DerOf(InFolder("k2.crt")));
}

// The fault module refuses every C_SetAttributeValue with the given code, so no pair can be moved
// to its renewal's identifier. The certificates are still written, and each pair that kept its
// identifier is counted in the box.
TEST_F(UpdateRun, IdentifiersTheTokenDoesNotLetChangeAreKeptAndCounted)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    token.Issue("k2", InFolder("k2.cer"), 400);

    EXPECT_EQ(RunWithFaults("fail:C_SetAttributeValue=0x10", {"/p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_EQ(WithoutDetails(view.boxes),
              OneBox(Written2 +
                         "\r\nІдентифікатор ключа залишено без змін, бо токен не дозволяє його "
                         "змінити: 2шт",
                     MbOk));
    // The lines name the identifiers the pairs kept.
    EXPECT_NE(view.boxes[0].details.find("CKA_ID 01"), std::string::npos) << view.boxes[0].details;
    EXPECT_NE(view.boxes[0].details.find("CKA_ID 02"), std::string::npos) << view.boxes[0].details;
    // All objects stay under 01 and 02, while the certificate values below show the renewals were
    // still written.
    EXPECT_EQ(token.Objects(),
              Sorted({"cert 01 k1", "cert 02 k2", "privkey 01 k1", "privkey 02 k2", "pubkey 01 k1", "pubkey 02 k2"}));
    EXPECT_EQ(token.CertValue("01"), DerOf(InFolder("k1.cer")));
}

// k3 is a different key added under the same CKA_ID 01 as k1. Only k1's renewal fits, so k1 moves
// to the renewal's identifier and k3 keeps 01 with its own old certificate.
TEST_F(UpdateRun, PairsSharingAnIdentifierAreRenewedApart)
{
    token.AddKeyWithOldCert("rsa2048", "k3", "01", true);
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_EQ(WithoutDetails(view.boxes), OneBox(Written1, MbOk));
    EXPECT_EQ(token.Objects(),
              Sorted({"cert " + kid1 + " k1", "cert 01 k3", "cert 02 k2", "privkey " + kid1 + " k1", "privkey 01 k3",
                      "privkey 02 k2", "pubkey " + kid1 + " k1", "pubkey 01 k3", "pubkey 02 k2"}));
    EXPECT_EQ(token.CertValue(kid1), DerOf(InFolder("k1.cer")));
}

// k3 is given the very identifier k1's renewal brings before the run, so k1 cannot take it: k1
// keeps 01 and the box counts one identifier kept.
TEST_F(UpdateRun, IdentifierAnotherPairHasIsKeptAndCounted)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    token.AddKeyWithOldCert("ec256", "k3", kid1);

    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_EQ(WithoutDetails(view.boxes),
              OneBox(Written1 +
                         "\r\nІдентифікатор ключа залишено без змін, бо його вже має інша "
                         "ключова пара: 1шт",
                     MbOk));
    EXPECT_EQ(token.CertValue("01"), DerOf(InFolder("k1.cer")));
    const Objects objects = token.Objects();
    // k3's certificate under that identifier is still there exactly once; the write did not touch
    // it.
    EXPECT_EQ(std::count(objects.begin(), objects.end(), "cert " + kid1 + " k3"), 1);
}

// The same key k1 is stored a second time under CKA_ID 05, so the one renewal fits two pairs. Both
// are written (Written2), but only one can take the renewal's identifier; the other keeps its own
// and is counted.
TEST_F(UpdateRun, OneKeyStoredAsTwoPairsIsRenewedOncePerPairAndThenIsUpToDate)
{
    token.AddKeyAgain("k1", "05");
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);
    EXPECT_EQ(WithoutDetails(view.boxes),
              OneBox(Written2 +
                         "\r\nІдентифікатор ключа залишено без змін, бо його вже має інша "
                         "ключова пара: 1шт",
                     MbOk));
    // Which of the two takes the renewal's identifier follows the order the module lists them.
    const Objects objects = token.Objects();
    // If "pubkey 05 k1" is still present, the second pair kept 05; otherwise it kept 01.
    const std::string other = std::count(objects.begin(), objects.end(), "pubkey 05 k1") == 1 ? "05" : "01";
    EXPECT_EQ(objects,
              Sorted({"cert " + kid1 + " k1", "cert 02 k2", "cert " + other + " k1", "privkey " + kid1 + " k1",
                      "privkey 02 k2", "privkey " + other + " k1", "pubkey " + kid1 + " k1", "pubkey 02 k2",
                      "pubkey " + other + " k1"}));

    // A second run with a fresh view: both pairs now hold the renewal, so there is nothing new.
    view = TScriptedView();
    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_NOTHING_NEW);
}

// The fault module answers C_FindObjects with a code the message names CKR_DEVICE_REMOVED. The run
// must fail with that message, not report a token without keys.
TEST_F(UpdateRun, DeviceGoneWhileTheKeysAreReadIsAnErrorNotAnEmptyToken)
{
    token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(RunWithFaults("fail:C_FindObjects=0x32", {"/p", TTestToken::Pin}), EXIT_FAILED);

    EXPECT_EQ(view.boxes,
              OneBox("Помилка звернення до токена\r\nC_FindObjects: CKR_DEVICE_REMOVED", MbOk | MbIconError));
}

// The fault module refuses read-write sessions with a code the message names
// CKR_TOKEN_WRITE_PROTECTED.
TEST_F(UpdateRun, WriteProtectedTokenShowsThePlanButRefusesTheWrite)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    const Objects before = token.Objects();

    // The plan needs no write: it reads in a read-only session.
    EXPECT_EQ(RunWithFaults("rwfail:0xE2", {"/n"}), EXIT_WRITTEN);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].flags, MbOk);
    // The plan box (/n) still lists k1.cer as to be written, because building it opens no
    // read-write session.
    EXPECT_NE(view.boxes[0].text.find("  буде записано k1.cer ("), std::string::npos) << view.boxes[0].text;

    view = TScriptedView();
    // Without /p, and with the refusal reported before any PIN dialog (maxLens stays empty), the
    // token is left untouched.
    EXPECT_EQ(RunWithFaults("rwfail:0xE2", {}), EXIT_FAILED);
    EXPECT_EQ(view.boxes,
              OneBox("Пристрій захищений від запису. Зніміть захист від запису і повторіть операцію.\r\n"
                     "C_OpenSession: CKR_TOKEN_WRITE_PROTECTED",
                     MbOk | MbIconError));
    EXPECT_TRUE(view.passwordDlg.maxLens.empty());
    EXPECT_EQ(token.Objects(), before);
}

// One standard code, shown by its name, and one code in the vendor range, shown in hex, both
// reached through C_OpenSession.
TEST_F(UpdateRun, RefusedSessionIsReportedWithItsCode)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    const std::pair<const char*, const char*> cases[] = {
        {"rwfail:0x30", "C_OpenSession: CKR_DEVICE_ERROR"},
        {"fail:C_OpenSession=0x80000123", "C_OpenSession: 0x80000123"},
    };
    for (const auto& [faults, detail] : cases) {
        // A fresh view per case, so each case compares only its own box.
        view = TScriptedView();
        EXPECT_EQ(RunWithFaults(faults, {"/p", TTestToken::Pin}), EXIT_FAILED) << faults;
        EXPECT_EQ(view.boxes, OneBox(std::string("Помилка звернення до токена\r\n") + detail, MbOk | MbIconError));
    }
}

// Three presses in one window: the first writes k1 from the first folder, the second writes k2
// after the folder changes, and the third finds nothing new. The C_CloseSession failure the fault
// module is told to give must not stop the later presses.
TEST_F(UpdateRun, RefusedCloseOfTheLastSessionDoesNotStopTheNextPress)
{
    const auto [first, second, kid1, kid2] = RenewalsInTwoFolders();
    // Two answers for the dialog: one per press that logs in to write.
    view.passwordDlg.answers = {TTestToken::Pin, TTestToken::Pin};
    // The token was pulled, or its module restarted, between the presses: the session is gone.
    setenv("P11FAULT", "fail:C_CloseSession=0xB3@1", 1);
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_FAULT_MODULE, "/f", first});
    // Without /a, starting the window returns EXIT_WRITTEN and shows no box yet; the work happens
    // on BtUpdateClick.
    ASSERT_EQ(StartForm(form, view), EXIT_WRITTEN);

    form.BtUpdateClick();
    // Each press reads the folder from the view, so changing view.folder between presses points
    // the next run at the second folder.
    view.folder = second;
    form.BtUpdateClick();
    form.BtUpdateClick();

    EXPECT_EQ(WithoutDetails(view.boxes),
              (std::vector<TShownBox>{{Written1, TForm1::Caption, MbOk, ""},
                                      {Written1, TForm1::Caption, MbOk, ""},
                                      {"Не знайдено оновлених сертифікатів", TForm1::Caption, MbOk, ""}}));
    EXPECT_EQ(token.CertValue(kid1), DerOf(first + "/k1.cer"));
    EXPECT_EQ(token.CertValue(kid2), DerOf(second + "/k2.cer"));
}

// "finaltry,locks" has the fault module report the last PIN try, and a wrong PIN then locks the
// token. The wrong /p 0000 must not be tried: a warning box comes first, then the dialog's PIN is
// used and the write succeeds.
TEST_F(UpdateRun, LastTryInTheWindowIsSpentOnlyOnAPinTypedAfterTheWarning)
{
    // A wrong PIN at the last try locks this token: a /p sent unseen would leave it unusable.
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    view.passwordDlg.answers = {TTestToken::Pin};
    setenv("P11FAULT", "finaltry,locks", 1);
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_FAULT_MODULE, "/f", token.Folder(), "/p", "0000"});
    ASSERT_EQ(StartForm(form, view), EXIT_WRITTEN);

    form.BtUpdateClick();

    EXPECT_EQ(WithoutDetails(view.boxes),
              (std::vector<TShownBox>{{LastTryWarningText(true), TForm1::Caption, MbOk | MbIconError, ""},
                                      {Written1, TForm1::Caption, MbOk, ""}}));
    // One dialog: the PIN typed after the warning is the only one sent.
    EXPECT_EQ(view.passwordDlg.maxLens.size(), 1u);
    EXPECT_EQ(token.CertValue(kid1), DerOf(InFolder("k1.cer")));
}

// k2's file is a copy of its certificate on the token, so only k1 is written. Without /p, the PIN
// comes from the one dialog answer.
TEST_F(UpdateRun, OneRenewalIsWrittenAfterThePinDialog)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    CopyTokenCertToFolder("02", "k2-current.cer");
    view.passwordDlg.answers = {TTestToken::Pin};

    EXPECT_EQ(Run(), EXIT_WRITTEN);

    // Here the whole box is compared, details included: the details hold the written line for k1
    // only.
    EXPECT_EQ(view.boxes,
              (std::vector<TShownBox>{{Written1, TForm1::Caption, MbOk, WrittenLine("k1", InFolder("k1.cer"), kid1)}}));
    EXPECT_EQ(view.passwordDlg.maxLens.size(), 1u);
    EXPECT_EQ(token.Objects(),
              Sorted({"cert " + kid1 + " k1", "cert 02 k2", "privkey " + kid1 + " k1", "privkey 02 k2",
                      "pubkey " + kid1 + " k1", "pubkey 02 k2"}));
}

// /q suppresses the success box, but the busy cursor still goes on and off around the write.
TEST_F(UpdateRun, QuietRunEndsSilently)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(Run({"/q", "/p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(view.cursors, BusyThenDefault);
    EXPECT_EQ(token.CertValue(kid1), DerOf(InFolder("k1.cer")));
}

#if defined(__SANITIZE_ADDRESS__)
// Set under GCC's ASan macro, or under clang's __has_feature check below.
#define TOKENCERT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOKENCERT_ASAN 1
#endif
#endif

TEST_F(UpdateRun, CommandLinePinLeavesNoCopyOnceTheRunHasLoggedIn)
{
#ifdef TOKENCERT_ASAN
    // Skipped under the address sanitizer, for the reason the message gives.
    GTEST_SKIP() << "the sanitizer keeps freed memory and maps its shadow: a scan proves nothing there";
#endif
    token.Issue("k1", InFolder("k1.cer"), 400);
    // The dialog's PIN is the one that logs in, after the command-line PIN is refused.
    view.passwordDlg.answers = {TTestToken::Pin};
    // Two wrong /p made at run time, so that no constant holds their digits; they stay on the
    // stack. The last one is tried; the first one must go as well.
    const std::string first = std::to_string(std::random_device()() % 90000000 + 10000000);
    const std::string wrong = std::to_string(std::random_device()() % 90000000 + 10000000);
    Args args;
    // The ten arguments pushed below fit within the 16 reserved.
    args.reserve(16);  // no reallocation may leave moved strings behind
    for (const char* arg : {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder().c_str(), "/a", "/p"})
        args.emplace_back(arg);
    args.push_back(first);
    // A second PIN option in the "-p" spelling; the last PIN given is the one tried (see
    // SecondCommandLinePinCountsAndIsNotShown).
    args.emplace_back("-p");
    args.push_back(wrong);
    // The vector is moved into the form, so the form holds the heap strings the scan looks for.
    TForm1 form(view, std::move(args));
    // Both PINs must be found before the run, so their absence afterwards shows the run removed
    // them rather than that they were never in the heap.
    ASSERT_TRUE(HeapHolds(first) && HeapHolds(wrong));

    EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN);

    // Both must be gone after the run, not just the one that was tried.
    EXPECT_FALSE(HeapHolds(first));
    EXPECT_FALSE(HeapHolds(wrong));
}

// /p 9999 then -p with the right PIN: a warning that the option was given several times, then the
// write with the last PIN, with no dialog.
TEST_F(UpdateRun, SecondCommandLinePinCountsAndIsNotShown)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(Run({"/p", "9999", "-p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_EQ(WithoutDetails(view.boxes),
              (std::vector<TShownBox>{
                  {"Параметр -p задано кілька разів, діє останній.", TForm1::Caption, MbOk | MbIconWarning, ""},
                  {Written1, TForm1::Caption, MbOk, ""}}));
    EXPECT_TRUE(view.passwordDlg.maxLens.empty());
    EXPECT_EQ(token.CertValue(kid1), DerOf(InFolder("k1.cer")));
}

// Wrong /p, then a wrong PIN in the dialog, then the right one: one error box for each refused PIN
// and two dialogs.
TEST_F(UpdateRun, WrongPinFromTheCommandLineThenTheDialog)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    view.passwordDlg.answers = {"0000", TTestToken::Pin};

    EXPECT_EQ(Run({"/p", "9999"}), EXIT_WRITTEN);

    EXPECT_EQ(view.boxes,
              (std::vector<TShownBox>{{"Помилка: Неправильний ПІН-код", TForm1::Caption, MbOk | MbIconError, ""},
                                      {"Помилка: Неправильний ПІН-код", TForm1::Caption, MbOk | MbIconError, ""},
                                      {Written1, TForm1::Caption, MbOk, WrittenLine("k1", InFolder("k1.cer"), kid1)}}));
    EXPECT_EQ(view.passwordDlg.maxLens.size(), 2u);
}

// A cancelled dialog (nullopt answer) ends the run as failed but silently: no box, no cursor
// change, no write, and the window closed.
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

// With k1's private key gone, the pair cannot be found. The error names the step and key, and the
// old certificate stays as it was.
TEST_F(UpdateRun, KeyWithoutPrivateKeyIsAWriteError)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    token.DropPrivateKey("01");
    const std::optional<TBytes> old = token.CertValue("01");

    EXPECT_EQ(Run({"/q", "/p", TTestToken::Pin}), EXIT_FAILED);

    EXPECT_EQ(view.boxes,
              OneBox("Помилка запису сертифіката:CKR_GENERAL_ERROR\r\nКод: 00000005\r\nКлюч: k1\r\n"
                     "Крок: пошук ключової пари (private key not found)",
                     MbOk | MbIconError));
    EXPECT_EQ(view.cursors, BusyThenDefault);
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(token.CertValue("01"), old);
}

// A third pair, k3 (EC P-384, CKA_ID 03), so there is a record after the failing one.
TEST_F(UpdateRun, FailedWriteStopsTheRunAndLaterRecordsAreNotTried)
{
    token.AddKeyWithOldCert("ec384", "k3", "03");
    std::vector<std::string> kids;
    for (const char* label : {"k1", "k2", "k3"})
        kids.push_back(token.Issue(label, InFolder(std::string(label) + ".cer"), 400));

    // Only the second certificate creation fails, as the progress and the one written certificate
    // below bear out.
    EXPECT_EQ(RunWithFaults("fail:C_CreateObject[CKO_CERTIFICATE#2]=0x30", {"/p", TTestToken::Pin}), EXIT_FAILED);

    ASSERT_EQ(view.boxes.size(), 1u);
    // Which key fails depends on the token's listing order, so only the start of the key name is
    // checked.
    EXPECT_TRUE(
        view.boxes[0].text.starts_with("Помилка запису сертифіката:CKR_DEVICE_ERROR\r\nКод: 00000030\r\nКлюч: k"));
    EXPECT_TRUE(
        view.boxes[0].text.ends_with("\r\nКрок: створення нового сертифіката (C_CreateObject: CKR_DEVICE_ERROR)"));
    // The progress stops at 1 of 3: the third record is never tried.
    EXPECT_EQ(view.progress, (Progress{{0, 3}, {1, 3}}));
    EXPECT_EQ(view.cursors, BusyThenDefault);
    // The first stays written; the second and the third keep their old certificates.
    const Objects objects = token.Objects();
    const auto isCert = [](const std::string& object) { return object.starts_with("cert "); };
    // Still three certificates: the one new one and the two old ones.
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(), isCert), 3);
    int written = 0;
    for (const std::string& kid : kids)
        written += token.CertValue(kid).has_value();
    EXPECT_EQ(written, 1);
}

struct VendorCode {
    // The return code text passed to the fault module for C_CreateObject.
    const char* rv;
    // The whole error box text expected for that code.
    std::string message;
};

class UpdateRunVendorCode : public UpdateRun, public ::testing::WithParamInterface<VendorCode> { };

TEST_P(UpdateRunVendorCode, IsShownByNameOrInHex)
{
    token.Issue("k1", InFolder("k1.cer"), 400);

    // The code goes into the P11FAULT text as given, for example "fail:C_CreateObject=0x80000000".
    EXPECT_EQ(RunWithFaults(std::string("fail:C_CreateObject=") + GetParam().rv, {"/p", TTestToken::Pin}), EXIT_FAILED);

    EXPECT_EQ(view.boxes, OneBox(GetParam().message, MbOk | MbIconError));
}

// The bare vendor base code is shown by its name, CKR_VENDOR_DEFINED; a code above it is shown in
// hex. In both, "Код" gives eight zero-padded hex digits.
INSTANTIATE_TEST_SUITE_P(
    UpdateRun, UpdateRunVendorCode,
    ::testing::Values(VendorCode{"0x80000000",
                                 "Помилка запису сертифіката:CKR_VENDOR_DEFINED\r\nКод: 80000000\r\n"
                                 "Ключ: k1\r\nКрок: створення нового сертифіката "
                                 "(C_CreateObject: CKR_VENDOR_DEFINED)"},
                      VendorCode{"0x80000123",
                                 "Помилка запису сертифіката:0x80000123\r\nКод: 80000123\r\n"
                                 "Ключ: k1\r\nКрок: створення нового сертифіката "
                                 "(C_CreateObject: 0x80000123)"}));

// With C_CreateObject missing from the module's function list, the error reads
// CKR_FUNCTION_NOT_SUPPORTED (code 00000054), and the cursor must still go back to default.
TEST_F(UpdateRun, ErrorRaisedInTheWriteLoopIsReportedWithTheCursorBack)
{
    token.Issue("k1", InFolder("k1.cer"), 400);

    EXPECT_EQ(RunWithFaults("null:C_CreateObject", {"/p", TTestToken::Pin}), EXIT_FAILED);

    EXPECT_EQ(view.boxes,
              OneBox("Помилка запису сертифіката:CKR_FUNCTION_NOT_SUPPORTED\r\nКод: 00000054\r\n"
                     "Ключ: k1\r\nКрок: створення нового сертифіката "
                     "(C_CreateObject API function not available)",
                     MbOk | MbIconError));
    EXPECT_EQ(view.cursors, BusyThenDefault);
    EXPECT_TRUE(view.closed);
}

// Runs that find nothing to write: their message, their status, no PIN asked, the token untouched.
// Nothing new is no failure (a logon script meets it at every logon but the first): an
// information box, and none with /q.
struct NothingToWrite {
    // The test's name suffix, returned by the name generator of the instantiation below.
    const char* name;
    // Fills the fixture's folder before the token is snapshotted.
    std::function<void(UpdateRun&)> folder;
    // Options added after /a.
    Args extra;
    // The exit status expected.
    int status;
    // The boxes expected, compared in full with their details.
    std::vector<TShownBox> boxes;
};

// Combines the UpdateRun fixture with a NothingToWrite parameter.
class UpdateRunWithoutWrite : public UpdateRun, public ::testing::WithParamInterface<NothingToWrite> { };

TEST_P(UpdateRunWithoutWrite, EndsWithItsMessage)
{
    // The folder is filled first, so the snapshot below is taken after any certificate has been
    // copied off the token.
    GetParam().folder(*this);
    const Objects before = token.Objects();

    EXPECT_EQ(Run(GetParam().extra), GetParam().status);

    EXPECT_EQ(view.boxes, GetParam().boxes);
    // No PIN dialog: nothing to write means no login.
    EXPECT_TRUE(view.passwordDlg.maxLens.empty());
    // No cursor change either, since no write starts.
    EXPECT_TRUE(view.cursors.empty());
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(token.Objects(), before);
}

// Copies of both certificates already on the token: nothing new.
void SameAsOnToken(UpdateRun& run)
{
    run.CopyTokenCertToFolder("01", "k1.cer");
    run.CopyTokenCertToFolder("02", "k2.cer");
}

// A certificate for a key the token lacks, and a self-signed k1 certificate valid for only 10
// days, which is no newer than the token's.
void StrangerAndOlder(UpdateRun& run)
{
    run.token.IssueForStranger(run.InFolder("stranger.cer"));
    run.token.SelfSigned("k1", run.InFolder("k1-older.cer"), 10);
}

const std::string NothingNew = "Не знайдено оновлених сертифікатів";
const std::string NoMatch = "Відповідних сертифікатів не знайдено";

// "Nothing new" is silent under /q, but "no match" keeps its error box even under /q, as the
// Quietly cases show.
INSTANTIATE_TEST_SUITE_P(
    UpdateRun, UpdateRunWithoutWrite,
    ::testing::Values(
        NothingToWrite{"SameAsOnToken", SameAsOnToken, {}, EXIT_NOTHING_NEW, OneBox(NothingNew, MbOk)},
        NothingToWrite{"SameAsOnTokenQuietly", SameAsOnToken, {"/q"}, EXIT_NOTHING_NEW, {}},
        NothingToWrite{"StrangerAndOlder", StrangerAndOlder, {}, EXIT_NO_MATCH, OneBox(NoMatch, MbOk | MbIconError)},
        NothingToWrite{
            "StrangerAndOlderQuietly", StrangerAndOlder, {"/q"}, EXIT_NO_MATCH, OneBox(NoMatch, MbOk | MbIconError)},
        NothingToWrite{"EmptyFolder", [](UpdateRun&) {}, {}, EXIT_NO_MATCH, OneBox(NoMatch, MbOk | MbIconError)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A token with no keys and a folder holding only a stranger's certificate: the run fails, saying
// no key was found.
TEST(UpdateRunOnEmptyToken, SaysNoKeyAfterLookingAgainLoggedIn)
{
    TTestToken token;
    token.IssueForStranger(token.Folder() + "/stranger.cer");
    TScriptedView view;
    view.passwordDlg.answers = {TTestToken::Pin};
    // No /p, so the login takes the one dialog answer.
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/a"});

    EXPECT_EQ(StartForm(form, view), EXIT_FAILED);

    // SoftHSM2 tokens ask for a login, so an empty inventory is read again after it.
    EXPECT_EQ(view.passwordDlg.maxLens.size(), 1u);
    EXPECT_EQ(view.boxes, OneBox("На токені не знайдено жодного ключа", MbOk | MbIconError));
    EXPECT_TRUE(view.closed);
}

// A window pressed three times: each press runs on its own session and reads the folder again.
TEST_F(UpdateRun, WindowRunsAgainOnANewSessionWithTheFolderReadAfresh)
{
    const auto [first, second, kid1, kid2] = RenewalsInTwoFolders();
    view.passwordDlg.answers = {TTestToken::Pin, TTestToken::Pin};

    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", first});
    EXPECT_EQ(StartForm(form, view), EXIT_WRITTEN);
    EXPECT_TRUE(view.boxes.empty());

    form.BtUpdateClick();
    view.folder = second;
    form.BtUpdateClick();
    form.BtUpdateClick();

    // The first press writes k1 from the first folder, the second writes k2 from the second, and
    // the third finds k2's renewal already on the token.
    EXPECT_EQ(view.boxes,
              (std::vector<TShownBox>{{Written1, TForm1::Caption, MbOk, WrittenLine("k1", first + "/k1.cer", kid1)},
                                      {Written1, TForm1::Caption, MbOk, WrittenLine("k2", second + "/k2.cer", kid2)},
                                      {NothingNew, TForm1::Caption, MbOk, ""}}));
    // Logging in ends with the last session: the PIN asked again shows the first session was closed.
    EXPECT_EQ(view.passwordDlg.maxLens.size(), 2u);
    EXPECT_EQ(token.CertValue(kid1), DerOf(first + "/k1.cer"));
    EXPECT_EQ(token.CertValue(kid2), DerOf(second + "/k2.cer"));
    // The window stays open after the presses, and its exit status remembers that a certificate
    // was written.
    EXPECT_FALSE(view.closed);
    EXPECT_EQ(form.ExitStatus(), EXIT_WRITTEN);
}

// The 730-day renewal is named "b" so it sorts between the two 400-day ones in the listing.
TEST_F(UpdateRun, TheNewestOfSeveralRenewalsIsWrittenAndStays)
{
    // The one that lasts longer comes first and last in the listing, in turn.
    const std::string kid730 = token.Issue("k1", InFolder("b-730.cer"), 730);
    token.Issue("k1", InFolder("a-400.cer"), 400);
    token.Issue("k1", InFolder("c-400.cer"), 400);

    // Three renewals of one key: only the one valid longest is written.
    EXPECT_EQ(Run({"/q", "/p", TTestToken::Pin}), EXIT_WRITTEN);
    EXPECT_EQ(token.CertValue(kid730), DerOf(InFolder("b-730.cer")));

    // A second run has nothing newer to write.
    view = TScriptedView();
    // A second run sees no renewal newer than the 730-day one already on the token.
    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_NOTHING_NEW);
    EXPECT_EQ(token.CertValue(kid730), DerOf(InFolder("b-730.cer")));
}

// Three folders that cannot be scanned: none given, one that does not exist, and a file instead of
// a folder.
TEST_F(UpdateRun, FolderThatCannotBeScannedIsNamed)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    const Objects before = token.Objects();
    struct Case {
        std::string folder;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "Вкажіть папку з сертифікатами"},
        {InFolder("missing"), "Папку з сертифікатами не знайдено: " + InFolder("missing")},
        {InFolder("k1.cer"), "Вказаний шлях не є папкою: " + InFolder("k1.cer")},
    };
    for (const Case& c : cases) {
        view = TScriptedView();
        // The folder is passed as given, even when empty.
        TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", c.folder, "/a", "/p", TTestToken::Pin});
        EXPECT_EQ(StartForm(form, view), EXIT_FAILED) << c.folder;
        EXPECT_EQ(view.boxes, OneBox(c.message, MbOk | MbIconError)) << c.folder;
        EXPECT_TRUE(view.closed);
    }
    // No case touched the token.
    EXPECT_EQ(token.Objects(), before);
}

// A plan (/n) over a folder with one renewal, a copy of k2's current certificate, a stranger's
// certificate and two files that are not certificates.
TEST_F(UpdateRun, PlanTellsWhatWouldBeWrittenAndWritesNothing)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    CopyTokenCertToFolder("02", "k2-same.cer");
    token.IssueForStranger(InFolder("stranger.cer"));
    // 300 'x' bytes: within the size range but not a certificate.
    Shell("head -c 300 /dev/zero | tr '\\0' x > " + Quoted(InFolder("junk.cer")));
    // 150 zero bytes: one byte below the 151..7999 range the plan names.
    Shell("head -c 150 /dev/zero > " + Quoted(InFolder("small.cer")));
    const Objects before = token.Objects();

    EXPECT_EQ(Run({"/n"}), EXIT_WRITTEN);

    ASSERT_EQ(view.boxes.size(), 1u);
    const std::string& plan = view.boxes[0].text;
    EXPECT_EQ(view.boxes[0].flags, MbOk);
    // k2's certificate is named by notAfter and as self-signed, read back from the copy of it.
    const std::string k2Old = "«k2», дійсний до " + NotAfterOf(InFolder("k2-same.cer")) + ", самовиданий";
    for (const std::string& part :
         {std::string("Ключ «k1»: RSA 2048, CKA_ID 01\r\n  на токені: «k1», дійсний до "),
          "  буде записано k1.cer («k1», дійсний до " + NotAfterOf(InFolder("k1.cer")) +
              ", виданий ЦС): виданий ЦС замінює самовиданий\r\n",
          "Ключ «k2»: EC 256, CKA_ID 02\r\n  на токені: " + k2Old +
              "\r\n  нічого не буде записано: сертифікат у папці такий самий, як на токені\r\n",
          std::string("Не використано файли:\r\n"), std::string("  junk.cer: не сертифікат\r\n"),
          std::string("  small.cer: розмір поза межами 151..7999 байт\r\n"),
          std::string("  k2-same.cer: такий самий, як сертифікат ключа «k2» на токені\r\n"),
          std::string("  жоден ключ на токені не має відкритого ключа цих файлів (1): stranger.cer\r\n")})
        EXPECT_NE(plan.find(part), std::string::npos) << part << "\n--- in ---\n" << plan;
    EXPECT_TRUE(view.passwordDlg.maxLens.empty());
    EXPECT_TRUE(view.cursors.empty());
    EXPECT_EQ(token.Objects(), before);
}

// Nothing to write in the plan: the plan box is followed by the same "nothing new" box and status
// a run would give.
TEST_F(UpdateRun, PlanWithNothingToWriteEndsAsTheRunWould)
{
    token.SelfSigned("k1", InFolder("k1-older.cer"), 10);
    CopyTokenCertToFolder("02", "k2-same.cer");

    EXPECT_EQ(Run({"/n", "/p", TTestToken::Pin}), EXIT_NOTHING_NEW);

    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_NE(view.boxes[0].text.find("Ключ «k1»: RSA 2048, CKA_ID 01\r\n"), std::string::npos);
    EXPECT_NE(
        view.boxes[0].text.find("  нічого не буде записано: сертифікат у папці не новіший за сертифікат на токені\r\n"),
        std::string::npos)
        << view.boxes[0].text;
    EXPECT_EQ(view.boxes[1], OneBox(NothingNew, MbOk)[0]);
}

// With both public keys made private, the keys are listed only once logged in; the one login
// serves both reading them and writing.
TEST_F(UpdateRun, KeysShownOnlyAfterLoginAreReadAgainOnceLoggedIn)
{
    token.MakePublicKeyPrivate("k1", "01");
    token.MakePublicKeyPrivate("k2", "02");
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    view.passwordDlg.answers = {TTestToken::Pin};

    EXPECT_EQ(Run(), EXIT_WRITTEN);

    EXPECT_EQ(view.passwordDlg.maxLens.size(), 1u) << "one login serves both";
    EXPECT_EQ(view.boxes,
              (std::vector<TShownBox>{{Written1, TForm1::Caption, MbOk, WrittenLine("k1", InFolder("k1.cer"), kid1)}}));
    EXPECT_EQ(token.CertValue(kid1), DerOf(InFolder("k1.cer")));
}

// A key pair without a certificate (k3) beside k1 and k2, and renewals out of their time: k1's
// CA-issued renewal expired, with a younger self-signed one beside it; k2's valid only from next
// week; k3's expired on 2025-01-01.
class UpdateRunOutOfTime : public UpdateRun {
public:
    // Runs UpdateRun::SetUp first, so k1 and k2 with their old certificates exist before k3 and
    // the out-of-time renewals are added.
    void SetUp() override
    {
        UpdateRun::SetUp();
        // k3 is added without any certificate.
        token.Tool("key", "ec256 k3 03");
        // A self-signed k1 certificate for 400 days: the one k1 can take.
        kidSelf = token.SelfSigned("k1", InFolder("k1-self.cer"), 400);
        // A CA-issued k1 renewal whose validity ended two days ago.
        token.IssueBetween("k1", InFolder("k1-expired.cer"), DaysFromNow(-400), DaysFromNow(-2));
        // Valid only from a week ahead.
        kidAhead = token.IssueBetween("k2", InFolder("k2-ahead.cer"), DaysFromNow(7), DaysFromNow(400));
        // A fixed validity window far in the past.
        token.IssueBetween("k3", InFolder("k3-expired.cer"), "20240101000000Z", "20250101000000Z");
    }

    // The identifiers of the two renewals a run may write or keep waiting.
    std::string kidSelf, kidAhead;
};

TEST_F(UpdateRunOutOfTime, PlanSkipsTheExpiredAndTellsWhenTheEarlyOneStarts)
{
    // The plan must not change the token.
    const Objects before = token.Objects();

    EXPECT_EQ(Run({"/n"}), EXIT_WRITTEN);

    ASSERT_EQ(view.boxes.size(), 1u);
    const std::string& plan = view.boxes[0].text;
    const std::string expired1 = NotAfterOf(InFolder("k1-expired.cer"));
    // Both the key section and the unused-files list name k2's renewal with its start date.
    for (const std::string& part :
         {"  буде записано k1-self.cer («k1», дійсний до " + NotAfterOf(InFolder("k1-self.cer")) +
              ", самовиданий): діє довше, ніж сертифікат на токені\r\n",
          "  нічого не буде записано зараз: k2-ahead.cer дійсний з " + DateOf(InFolder("k2-ahead.cer"), "-startdate") +
              " — буде записано, коли почне діяти\r\n",
          "  k2-ahead.cer: дійсний з " + DateOf(InFolder("k2-ahead.cer"), "-startdate") +
              " — буде записано, коли почне діяти\r\n",
          std::string("Ключ «k3»: EC 256, CKA_ID 03\r\n  на токені: сертифіката немає\r\n"
                      "  нічого не буде записано: k3-expired.cer — термін дії минув 2025-01-01\r\n"),
          "  k1-expired.cer: термін дії минув " + expired1 + "\r\n",
          std::string("  k3-expired.cer: термін дії минув 2025-01-01\r\n")})
        EXPECT_NE(plan.find(part), std::string::npos) << part << "\n--- in ---\n" << plan;
    EXPECT_EQ(token.Objects(), before);
}

namespace {
// The files in folder whose names end in ending.
std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& ending)
{
    // Uses the error_code overload, so a missing folder gives an empty list instead of an
    // exception.
    std::vector<std::string> files;
    std::error_code error;
    // On error the iterator is constructed as the end iterator, so the loop does not run.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().string().ends_with(ending))
            files.push_back(entry.path().string());
    return files;
}

std::filesystem::perms Permissions(const std::string& path)
{
    // symlink_status, so a link reports its own permissions rather than its target's; the mask
    // keeps only the permission bits.
    return std::filesystem::symlink_status(path).permissions() & std::filesystem::perms::mask;
}
}  // namespace

// The token refuses every new certificate with a code for which removing the old one may help:
// the old one is removed, and cannot be put back either.
class UpdateRunLostCertificate : public UpdateRun, public ::testing::WithParamInterface<const char*> {
protected:
    // Runs the failing write of k1's renewal; returns the copy the message names.
    std::string FailedRun()
    {
        // k1's renewal is refused with the parameter's code; the run must fail.
        EXPECT_EQ(RunWithFaults(std::string("fail:C_CreateObject=") + GetParam(), {"/p", TTestToken::Pin}),
                  EXIT_FAILED);
        // Exactly one DER copy of the removed certificate is expected in the copies folder.
        const std::vector<std::string> copies = FilesEndingIn(token.CopiesFolder(), ".der");
        EXPECT_EQ(copies.size(), 1u);
        EXPECT_EQ(view.boxes.size(), 1u);
        // An empty path tells the caller the failure did not go as expected; the callers assert on
        // it.
        if (copies.size() != 1 || view.boxes.size() != 1)
            return {};
        EXPECT_NE(view.boxes[0].text.find("Старий сертифікат не вдалося повернути на токен"), std::string::npos)
            << view.boxes[0].text;
        EXPECT_NE(view.boxes[0].text.find("Його копію збережено у файлі " + copies[0] + ";"), std::string::npos)
            << view.boxes[0].text;
        // The old certificate is gone from CKA_ID 01.
        EXPECT_FALSE(token.CertValue("01"));
        return copies[0];
    }
};

// The copy the failed run leaves is private and readable, and the next run restores it from the
// copy exactly once.
TEST_P(UpdateRunLostCertificate, CopyIsNamedPrivateAndReadableAndTheNextRunPutsItBack)
{
    const std::optional<TBytes> old = token.CertValue("01");
    token.Issue("k1", InFolder("k1.cer"), 400);
    const std::string copy = FailedRun();
    ASSERT_FALSE(copy.empty());
    // The copy is 0600 and its folder 0700.
    EXPECT_EQ(Permissions(copy), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Permissions(token.CopiesFolder()), std::filesystem::perms::owner_all);
    // The copy parses as DER and is k1's certificate.
    EXPECT_EQ(Capture("openssl x509 -inform DER -in " + Quoted(copy) + " -noout -subject"), "subject=CN = k1\n");
    // Byte for byte the certificate that was on the token.
    EXPECT_EQ(ReadFile(copy), old);

    // Without a renewal of k1 to write, the next run puts the old certificate back, once.
    std::filesystem::remove(InFolder("k1.cer"));
    view = TScriptedView();
    // With k1's renewal removed, nothing fits (no match), but the run first puts the old
    // certificate back and says so, naming the copy.
    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_NO_MATCH);
    EXPECT_EQ(
        view.boxes,
        (std::vector<TShownBox>{{"Повернуто на токен сертифікати, які не вдалося повернути після невдалого "
                                 "запису:\r\n«k1», копія: " +
                                     copy,
                                 TForm1::Caption, MbOk, ""},
                                {"Відповідних сертифікатів не знайдено", TForm1::Caption, MbOk | MbIconError, ""}}));
    EXPECT_EQ(token.CertValue("01"), old);
    // The token is back to its starting objects.
    EXPECT_EQ(token.Objects(),
              Sorted({"cert 01 k1", "cert 02 k2", "privkey 01 k1", "privkey 02 k2", "pubkey 01 k1", "pubkey 02 k2"}));

    // A third run puts nothing back: the copy is used once.
    view = TScriptedView();
    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_NO_MATCH);
    EXPECT_EQ(WithoutDetails(view.boxes), OneBox("Відповідних сертифікатів не знайдено", MbOk | MbIconError));
}

// When the next run writes the renewal, it takes the lost certificate's place and nothing is
// restored afterwards.
TEST_P(UpdateRunLostCertificate, RenewalWrittenByTheNextRunTakesItsPlace)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    ASSERT_FALSE(FailedRun().empty());

    view = TScriptedView();
    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);
    EXPECT_EQ(WithoutDetails(view.boxes), OneBox(Written1, MbOk));
    EXPECT_EQ(token.Objects(),
              Sorted({"cert " + kid1 + " k1", "cert 02 k2", "privkey " + kid1 + " k1", "privkey 02 k2",
                      "pubkey " + kid1 + " k1", "pubkey 02 k2"}));
    // No file ending in .lost is left in the copies folder once the renewal is written.
    EXPECT_TRUE(FilesEndingIn(token.CopiesFolder(), ".lost").empty());

    std::filesystem::remove(InFolder("k1.cer"));
    view = TScriptedView();
    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_NO_MATCH);
    // Only the no-match box: no restore box.
    EXPECT_EQ(view.boxes.size(), 1u) << "nothing is put back";
    EXPECT_FALSE(token.CertValue("01"));
}

// The codes the class comment means; each runs both tests above.
INSTANTIATE_TEST_SUITE_P(RemovalMayHelp, UpdateRunLostCertificate,
                         ::testing::Values("0x5", "0x6", "0x13", "0x31", "0xD1"));

// With the copies folder replaced by a link, the copy cannot be saved, so the old certificate is
// not removed and the write fails.
TEST_F(UpdateRun, CopiesFolderReplacedByALinkIsNotFollowedAndTheOldCertificateStays)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    const Objects before = token.Objects();
    const std::optional<TBytes> old = token.CertValue("01");
    // The link's target is a sibling of the copies folder.
    const std::filesystem::path elsewhere = std::filesystem::path(token.CopiesFolder()).parent_path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // The link is created at the copies folder's own path, which must not exist yet.
    std::filesystem::create_directory_symlink(elsewhere, token.CopiesFolder());

    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_FAILED);

    // The run says first that it does not use the folder.
    ASSERT_EQ(view.boxes.size(), 2u);
    // The first box warns that the copies folder is not used; the reason after the colon comes
    // from the system and is not checked.
    EXPECT_TRUE(view.boxes[0].text.starts_with(
        "Папку для копій сертифікатів не використано: Не вдалося відкрити папку " + token.CopiesFolder() + ": "))
        << view.boxes[0].text;
    // The second box explains the failed write: the old certificate was kept because its copy
    // could not be saved.
    EXPECT_TRUE(view.boxes[1].text.starts_with("Помилка запису сертифіката: старий сертифікат не видалено з токена, бо "
                                               "не вдалося зберегти його копію\r\nНе вдалося відкрити папку " +
                                               token.CopiesFolder() + ": "))
        << view.boxes[1].text;
    // Nothing was written through the link.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_EQ(token.Objects(), before);
    EXPECT_EQ(token.CertValue("01"), old);
}

// A pair stored as private key and certificate, without public key object, under the identifier
// that k1's renewal brings: k1 keeps its own. Another key is told by the private key's modulus,
// else by the certificate's public key; a private key that shows neither is another's too.
struct PairWithoutPublicKey {
    // Key type of k3, as AddKeyWithOldCert takes it.
    const char* type;
    // Whether k3's certificate is kept; without it, only the private key remains under the
    // identifier.
    bool withCertificate;
};
// Combines the UpdateRun fixture with a PairWithoutPublicKey parameter.
class UpdateRunBesidePairWithoutPublicKey : public UpdateRun,
                                            public ::testing::WithParamInterface<PairWithoutPublicKey> { };

TEST_P(UpdateRunBesidePairWithoutPublicKey, KeepsTheIdentifier)
{
    const std::string kid1 = token.Issue("k1", InFolder("k1.cer"), 400);
    // k3 goes under the identifier k1's renewal brings, with an old certificate of its own.
    token.AddKeyWithOldCert(GetParam().type, "k3", kid1);
    // k3's public key object is removed, leaving its private key and perhaps its certificate.
    token.DropObject("pubkey", kid1);
    if (!GetParam().withCertificate)
        token.DropObject("cert", kid1);

    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);

    EXPECT_EQ(WithoutDetails(view.boxes),
              OneBox(Written1 +
                         "\r\nІдентифікатор ключа залишено без змін, бо його вже має інша "
                         "ключова пара: 1шт",
                     MbOk));
    // k1 keeps 01, and k3's private key stays under the renewal's identifier.
    Objects expected{"cert 01 k1",   "cert 02 k2",   "privkey 01 k1",          "privkey 02 k2",
                     "pubkey 01 k1", "pubkey 02 k2", "privkey " + kid1 + " k3"};
    if (GetParam().withCertificate)
        expected.push_back("cert " + kid1 + " k3");
    EXPECT_EQ(token.Objects(), Sorted(expected));
    EXPECT_EQ(token.CertValue("01"), DerOf(InFolder("k1.cer")));
}

// Four cases, named like "rsa2048WithCertificate" or "ec256Alone".
INSTANTIATE_TEST_SUITE_P(Pairs, UpdateRunBesidePairWithoutPublicKey,
                         ::testing::Values(PairWithoutPublicKey{"rsa2048", true}, PairWithoutPublicKey{"ec256", true},
                                           PairWithoutPublicKey{"rsa2048", false},
                                           PairWithoutPublicKey{"ec256", false}),
                         [](const ::testing::TestParamInfo<PairWithoutPublicKey>& testInfo) {
                             // The name is the key type followed by whether k3 kept its
                             // certificate.
                             return std::string(testInfo.param.type) +
                                 (testInfo.param.withCertificate ? "WithCertificate" : "Alone");
                         });
TEST_F(UpdateRunOutOfTime, RunWritesNothingExpiredAndSaysSo)
{
    // The self-signed k1 renewal is written, the expired ones are not, and k2's waits.
    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_WRITTEN);

    ASSERT_EQ(view.boxes.size(), 1u);
    // k2's certificate is still valid: its renewal waits for its time.
    EXPECT_EQ(view.boxes[0].text,
              Written1 + "\r\n«k2»: k2-ahead.cer дійсний з " + DateOf(InFolder("k2-ahead.cer"), "-startdate") +
                  " — буде записано, коли почне діяти");
    // The details list each expired file and the written line for k1.
    const std::string& details = view.boxes[0].details;
    for (const std::string& line :
         {"k1-expired.cer: не записано, термін дії минув " + NotAfterOf(InFolder("k1-expired.cer")),
          std::string("k3-expired.cer: не записано, термін дії минув 2025-01-01"),
          WrittenLine("k1", InFolder("k1-self.cer"), kidSelf)})
        EXPECT_NE(details.find(line), std::string::npos) << line << "\n--- in ---\n" << details;
    // k1 now holds the self-signed renewal.
    EXPECT_EQ(token.CertValue(kidSelf), DerOf(InFolder("k1-self.cer")));
    // k2's early renewal is not on the token.
    EXPECT_FALSE(token.CertValue(kidAhead));
    // k2 keeps its old certificate under 02.
    EXPECT_TRUE(token.CertValue("02"));
    const Objects objects = token.Objects();
    // Two certificates: k1's renewal and k2's old one.
    EXPECT_EQ(
        std::count_if(objects.begin(), objects.end(), [](const std::string& o) { return o.starts_with("cert "); }), 2)
        << "k3 stays without a certificate";
}

TEST_F(UpdateRunOutOfTime, OnlyExpiredRenewalsFitNothing)
{
    // Only the two expired renewals remain in the folder.
    Shell("rm " + Quoted(InFolder("k1-self.cer")) + " " + Quoted(InFolder("k2-ahead.cer")));
    const Objects before = token.Objects();

    // They fit nothing: no match, no PIN asked, and the details name both files.
    EXPECT_EQ(Run({"/p", TTestToken::Pin}), EXIT_NO_MATCH);

    EXPECT_EQ(view.boxes,
              (std::vector<TShownBox>{{"Відповідних сертифікатів не знайдено", TForm1::Caption, MbOk | MbIconError,
                                       "k1-expired.cer: не записано, термін дії минув " +
                                           NotAfterOf(InFolder("k1-expired.cer")) +
                                           "\r\nk3-expired.cer: не записано, термін дії минув 2025-01-01"}}));
    EXPECT_TRUE(view.passwordDlg.maxLens.empty());
    EXPECT_EQ(token.Objects(), before);
}

// The run takes its clock from the form, not the system: 730 days on, the 400-day renewal has
// already expired.
TEST_F(UpdateRun, NowIsTheClocksTheRunIsGiven)
{
    token.Issue("k1", InFolder("k1.cer"), 400);
    // The clock's unit is days, as runAt's daysOn below also shows.
    const TClock twoYearsOn = [] { return SystemNow() + 730; };
    TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/a", "/p", TTestToken::Pin},
                twoYearsOn);

    // No match, and the details say why.
    EXPECT_EQ(StartForm(form, view), EXIT_NO_MATCH);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].details, "k1.cer: не записано, термін дії минув " + NotAfterOf(InFolder("k1.cer")));
}

// k2 holds a certificate valid for OldCertDays (60), k3 none; each has a renewal valid from day
// 60. The renewal of k3 is written at once; that of k2 only once k2's certificate has run out
// (day 61 on the run's clock), with no day between on which k2 has no valid certificate. The
// renewal that waits is the folder's renewal: k2 is not warned of as running out.
TEST_F(UpdateRun, RenewalNotYetValidWaitsWhileTheTokensCertificateCounts)
{
    // k3 has no certificate, so its early renewal is written at once.
    token.Tool("key", "ec256 k3 03");
    const std::string kid2 = token.IssueBetween("k2", InFolder("k2-ahead.cer"), DaysFromNow(60), DaysFromNow(400));
    const std::string kid3 = token.IssueBetween("k3", InFolder("k3-ahead.cer"), DaysFromNow(60), DaysFromNow(400));
    // The line the box adds while k2's renewal waits.
    const std::string waits = "«k2»: k2-ahead.cer дійсний з " + DateOf(InFolder("k2-ahead.cer"), "-startdate") +
        " — буде записано, коли почне діяти";
    // The record is kept outside the certificate folder, so it is not one of the folder's files.
    const std::string record = InFolder("../run.jsonl");
    // Each call runs a new form on a fresh view, with the clock shifted by daysOn.
    const auto runAt = [&](double daysOn) {
        view = TScriptedView();
        TForm1 form(
            view,
            {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/a", "/p", TTestToken::Pin, "/l", record},
            [daysOn] { return SystemNow() + daysOn; });
        return StartForm(form, view);
    };

    // Day 0: k3 is written and k2 waits.
    EXPECT_EQ(runAt(0), EXIT_WRITTEN);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, Written1 + "\r\n" + waits);
    EXPECT_EQ(view.boxes[0].details,
              "«k3»: «k3», дійсний з " + DateOf(InFolder("k3-ahead.cer"), "-startdate") + " до " +
                  NotAfterOf(InFolder("k3-ahead.cer")) + ", CKA_ID " + kid3);
    EXPECT_EQ(token.CertValue(kid3), DerOf(InFolder("k3-ahead.cer")));
    EXPECT_FALSE(token.CertValue(kid2));
    EXPECT_TRUE(token.CertValue("02"));
    const TBytes recorded = ReadFile(record);
    // The record notes the waiting renewal as not yet valid.
    EXPECT_NE(std::string(recorded.begin(), recorded.end()).find("\"decision\":\"not-yet-valid\""), std::string::npos);

    // Nothing else to write: nothing new, and the box says why.
    EXPECT_EQ(runAt(0), EXIT_NOTHING_NEW);
    EXPECT_EQ(WithoutDetails(view.boxes), OneBox("Не знайдено оновлених сертифікатів\r\n" + waits, MbOk));
    EXPECT_TRUE(view.passwordDlg.maxLens.empty());

    // Day 50: k2's own certificate still counts, and no box warns that it is running out.
    EXPECT_EQ(runAt(TTestToken::OldCertDays - 10), EXIT_NOTHING_NEW);
    ASSERT_FALSE(view.boxes.empty());
    EXPECT_EQ(view.boxes.back().text, "Не знайдено оновлених сертифікатів\r\n" + waits);
    for (const auto& box : view.boxes)
        EXPECT_EQ(box.text.find("«k2» на токені"), std::string::npos) << box.text;

    // Day 61: k2's certificate has run out, so the renewal is written.
    EXPECT_EQ(runAt(TTestToken::OldCertDays + 1), EXIT_WRITTEN);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, Written1);
    EXPECT_NE(view.boxes[0].details.find("«k2»: «k2», дійсний до " + NotAfterOf(InFolder("k2-ahead.cer"))),
              std::string::npos)
        << view.boxes[0].details;
    EXPECT_EQ(token.CertValue(kid2), DerOf(InFolder("k2-ahead.cer")));
}

// openssl pkcs12 -nokeys writes the certificate behind "Bag Attributes", subject and issuer lines.
void WriteBagAttributesPem(const std::string& certPem, const std::string& out)
{
    // Exports the certificate alone to PKCS#12, then reads it back as PEM; the result starts with
    // "Bag Attributes" lines before the certificate.
    Shell("openssl pkcs12 -export -nokeys -in " + Quoted(certPem) +
          " -name friend -passout pass:x | "
          "openssl pkcs12 -nokeys -passin pass:x -out " +
          Quoted(out) + " -passout pass:x 2>/dev/null");
}

TEST_F(UpdateRun, PlanAccountsForEveryFileOfTheFolder)
{
    // Four k1 certificates and their copies, plus k2 in DER and in a 500-day bag PEM.
    token.Issue("k1", InFolder("k1.pem"), 400, true);
    Shell("cp " + Quoted(InFolder("k1.pem")) + " " + Quoted(InFolder("z-copy.pem")));
    token.SelfSigned("k1", InFolder("k1-old.cer"), 10);
    token.Issue("k2", InFolder("k2.der"), 400);
    const std::string k2Pem = token.Folder() + "/../k2-bag-source.pem";
    token.Issue("k2", k2Pem, 500, true);
    WriteBagAttributesPem(k2Pem, InFolder("k2-bag.crt"));
    // The bag file must start with 'B', the "Bag Attributes" header.
    ASSERT_TRUE(ReadFile(InFolder("k2-bag.crt")).size() > 0 && ReadFile(InFolder("k2-bag.crt"))[0] == 'B');
    token.IssueForStranger(InFolder("stranger.der"));
    // 150 zero bytes: one byte below the size range.
    Shell("head -c 150 /dev/zero > " + Quoted(InFolder("small.cer")));
    // Text with an extension the scan does not take.
    Shell("head -c 300 /dev/zero | tr '\\0' x > " + Quoted(InFolder("notes.txt")));
    // A directory and a link to it named like a certificate: neither is a regular file.
    Shell("mkdir " + Quoted(InFolder("old")) + " && ln -s old " + Quoted(InFolder("linked.cer")));
    const Objects before = token.Objects();

    // Every file is accounted for, with the unused ones listed in name order.
    EXPECT_EQ(Run({"/n"}), EXIT_WRITTEN);

    ASSERT_EQ(view.boxes.size(), 1u);
    const std::string& plan = view.boxes[0].text;
    for (const std::string& part :
         {std::string("  буде записано k1.pem («k1», дійсний до "),
          std::string("  буде записано k2-bag.crt («k2», дійсний до "),
          std::string("Не використано файли:\r\n"
                      "  k1-old.cer: не новіший за сертифікат ключа «k1» на токені\r\n"
                      "  k2.der: для ключа «k2» обрано новіший k2-bag.crt\r\n"
                      "  linked.cer: не звичайний файл\r\n"
                      "  notes.txt: розширення не .c*, .pem чи .der\r\n"
                      "  old: не звичайний файл\r\n"
                      "  small.cer: розмір поза межами 151..7999 байт\r\n"
                      "  z-copy.pem: дублікат k1.pem\r\n"
                      "  жоден ключ на токені не має відкритого ключа цих файлів (1): stranger.der\r\n")})
        EXPECT_NE(plan.find(part), std::string::npos) << part << "\n--- in ---\n" << plan;
    // The plan wrote nothing.
    EXPECT_EQ(token.Objects(), before);
}
}  // namespace
