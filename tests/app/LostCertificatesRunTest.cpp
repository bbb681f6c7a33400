// SPDX-License-Identifier: Apache-2.0
// What a run makes of the copies and marks in the user's state folder: a saved certificate
// goes back only onto the token it was taken from and only beside the key pair whose public
// key it carries; marks it cannot read, or a folder it cannot trust, never put anything on
// the token, and nothing in the folder holds the run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FormRun.h"
#include "JsonLines.h"
#include "TestToken.h"
#include "TwoTokens.h"
#include "app/CertArchive.h"
#include "app/LostCertificates.h"
#include "p11/Pkcs11Library.h"
#include "p11/Pkcs11Token.h"
#include "token/TokenLockKey.h"
#include "token/TokenOps.h"

namespace fs = std::filesystem;

namespace {
using Args = std::vector<std::string>;

// These are the texts of the final box for a run that wrote one certificate and for a run that
// found nothing to write.
const std::string Written1 = "Сертифікат успішно записаний";
const std::string NoMatch = "Відповідних сертифікатів не знайдено";

// The token labelled label as a run names it in its marks.
TTokenIdentity ListedIdentity(const std::string& label)
{
    // lib is passed to LoadTokenList and stays in scope while the entries are read.
    std::unique_ptr<TPKCS11Library> lib;
    for (const TTokenEntry& entry : LoadTokenList(lib, TOKENCERT_SOFTHSM))
        if (entry.label == label)
            return {entry.manufacturer, entry.model, entry.serial};
    // If no listed token has the label, an exception is thrown, so a test that relies on the
    // identity fails at once.
    throw std::runtime_error("no token " + label);
}

// The copy of certificate with a mark for token, as a failed write leaves them; returns the
// copy's path.
std::string PlantMark(const std::string& folder, const TTokenIdentity& token, const TKeptCertificate& certificate)
{
    // Keep stores the certificate and returns the path of the copy. The mark is made only after
    // that, because it is written for that copy.
    TCertArchive archive(folder, token);
    const std::string copy = archive.Keep(certificate);
    archive.MarkNotPutBack(copy, certificate);
    return copy;
}

std::string MarkOf(const std::string& copy)
{
    // The mark's path is the copy's path with its last four characters replaced, for example
    // "/s/a.der" becomes "/s/a.lost".
    return copy.substr(0, copy.size() - 4) + ".lost";
}

// A token with k1 (CKA_ID 01) holding its old certificate and k2 (CKA_ID 02) whose
// certificate is gone, its copy at hand.
class LostCertificateRun : public ::testing::Test {
protected:
    // Both pairs get old certificates. k2's value is kept in memory and its certificate object is
    // then dropped, which leaves k2 a pair with no certificate.
    void SetUp() override
    {
        token.AddKeyWithOldCert("ec256", "k1", "01");
        token.AddKeyWithOldCert("ec256", "k2", "02");
        k2Old = *token.CertValue("02");
        token.DropObject("cert", "02");
        // The identity is read the way the run lists the token, so marks planted with it name this
        // token.
        identity = ListedIdentity("tokencert");
    }

    int Run()
    {
        // The run is /a with /p and uses the token's folder. No record file is given.
        TForm1 form(view, {"tokencert", "/m", TOKENCERT_SOFTHSM, "/f", token.Folder(), "/a", "/p", TTestToken::Pin});
        return StartForm(form, view);
    }

    TTestToken token;
    TBytes k2Old;
    TTokenIdentity identity;
    TScriptedView view;
};
}  // namespace

TEST_F(LostCertificateRun, ASavedCertificateGoesBackOnlyBesideThePairWhosePublicKeyItCarries)
{
    // Under k1's mark: k2's certificate goes to k2, under k2's identifier.
    const std::string copy = PlantMark(token.CopiesFolder(), identity, {k2Old, {0x01}, "k2"});
    const std::optional<TBytes> k1Old = token.CertValue("01");

    // The folder holds no renewal, so the run still ends as no match after putting the certificate
    // back.
    EXPECT_EQ(Run(), EXIT_NO_MATCH);

    EXPECT_EQ(view.boxes,
              (std::vector<TShownBox>{{"Повернуто на токен сертифікати, які не вдалося повернути після "
                                       "невдалого запису:\r\n«k2», копія: " +
                                           copy,
                                       TForm1::Caption, MbOk, ""},
                                      {NoMatch, TForm1::Caption, MbOk | MbIconError, ""}}));
    // k2's certificate is back and k1's is unchanged. This holds even though the mark named k1's
    // identifier, 0x01.
    EXPECT_EQ(token.CertValue("02"), k2Old);
    EXPECT_EQ(token.CertValue("01"), k1Old);
    EXPECT_EQ(token.Objects().size(), 6u);
    // Once its certificate is back on the token, the mark is removed.
    EXPECT_FALSE(fs::exists(MarkOf(copy)));
}

TEST_F(LostCertificateRun, ACertificateOfNoPairOnTheTokenIsNamedAndLeftInItsFile)
{
    // The stranger's certificate is written outside the certificate folder, so the run finds no
    // renewal in that folder.
    const std::string stranger = token.Folder() + "/../stranger.cer";
    token.IssueForStranger(stranger);
    // The copy holds a certificate whose public key matches no pair, marked for identifier 02
    // under the label k2.
    const std::string copy = PlantMark(token.CopiesFolder(), identity, {DerOf(stranger), {0x02}, "k2"});
    const std::vector<std::string> before = token.Objects();

    EXPECT_EQ(Run(), EXIT_NO_MATCH);

    EXPECT_EQ(view.boxes,
              (std::vector<TShownBox>{{"Сертифікат «k2» із файлу " + copy +
                                           " не повернуто на токен: на токені немає ключової пари, "
                                           "відкритий ключ якої він містить.",
                                       TForm1::Caption, MbOk | MbIconWarning, ""},
                                      {NoMatch, TForm1::Caption, MbOk | MbIconError, ""}}));
    // The token is left as it was, and the mark stays so the copy is not forgotten.
    EXPECT_EQ(token.Objects(), before);
    EXPECT_TRUE(fs::exists(MarkOf(copy)));
}

TEST_F(LostCertificateRun, AMarkThatCannotBeReadIsNamedAndTheRunGoesOn)
{
    // k1's renewal in the folder makes this a writing run; Issue returns the new certificate's
    // identifier.
    const std::string kid1 = token.Issue("k1", token.Folder() + "/k1.cer", 400);
    PlantMark(token.CopiesFolder(), identity, {k2Old, {0x02}, "k2"});
    const std::string bad = token.CopiesFolder() + "/bad.lost";
    // A one-byte copy is placed beside a mark the run cannot read.
    std::ofstream(token.CopiesFolder() + "/bad.der") << "0";
    std::ofstream(bad) << "serial zz\nid 02\nlabel 6b32\n";

    EXPECT_EQ(Run(), EXIT_WRITTEN);

    // The boxes come in this order: the skipped mark, then the put-back, then the written result.
    // So the bad mark neither stops the readable one nor stops the write.
    ASSERT_EQ(view.boxes.size(), 3u);
    EXPECT_EQ(view.boxes[0].text, "Позначку " + bad + " пропущено: це не позначка програми або її пошкоджено.");
    EXPECT_EQ(view.boxes[0].flags, MbOk | MbIconWarning);
    EXPECT_TRUE(view.boxes[1].text.starts_with("Повернуто на токен сертифікати")) << view.boxes[1].text;
    EXPECT_EQ(view.boxes[2].text, Written1);
    EXPECT_EQ(token.CertValue("02"), k2Old);
    EXPECT_TRUE(token.CertValue(kid1));
}

// For each folder state, the run is expected to refuse the copies folder. It then neither puts
// k2's certificate back nor replaces k1's.
TEST_F(LostCertificateRun, AStateFolderOthersCanWriteOrOfAnotherUserIsNotUsed)
{
    const struct {
        const char* name;
        fs::perms mode;
        uid_t owner;
        std::string problem;
    } folders[] = {
        {"world-writable", fs::perms::all, getuid(), "До папки {} можуть записувати інші користувачі"},
        {"another user's", fs::perms::owner_all, 65534, "Папка {} належить іншому користувачеві"},
    };
    token.Issue("k1", token.Folder() + "/k1.cer", 400);
    // A mark that would put k2's certificate back, were it read.
    PlantMark(token.CopiesFolder(), identity, {k2Old, {0x02}, "k2"});
    const std::vector<std::string> before = token.Objects();
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.name);
        // Only root can give the folder to another uid with chown, so that row is skipped
        // otherwise.
        if (folder.owner != getuid() && getuid() != 0)
            continue;
        fs::permissions(token.CopiesFolder(), folder.mode);
        // A group of -1 leaves the folder's group unchanged.
        ASSERT_EQ(chown(token.CopiesFolder().c_str(), folder.owner, static_cast<gid_t>(-1)), 0);
        std::string problem = folder.problem;
        // The placeholder {} in the problem text is replaced by the folder's path.
        problem.replace(problem.find("{}"), 2, token.CopiesFolder());
        view = TScriptedView();

        // The renewal of k1 needs the old certificate's copy saved first. With the folder refused,
        // the write fails and the run fails.
        EXPECT_EQ(Run(), EXIT_FAILED);

        ASSERT_EQ(view.boxes.size(), 2u);
        EXPECT_EQ(view.boxes[0].text,
                  "Папку для копій сертифікатів не використано: " + problem +
                      ".\r\nСертифікати, які довелося б видалити з токена, не буде замінено, а "
                      "збережені раніше копії не буде повернуто на токен.");
        EXPECT_EQ(view.boxes[0].flags, MbOk | MbIconWarning);
        EXPECT_TRUE(view.boxes[1].text.starts_with("Помилка запису сертифіката: старий сертифікат не видалено з "
                                                   "токена, бо не вдалося зберегти його копію\r\n" +
                                                   problem))
            << view.boxes[1].text;
        EXPECT_EQ(token.Objects(), before);
        // The owner and mode are set back so the next row starts from a folder the run accepts.
        ASSERT_EQ(chown(token.CopiesFolder().c_str(), getuid(), static_cast<gid_t>(-1)), 0);
        fs::permissions(token.CopiesFolder(), fs::perms::owner_all);
    }
}

TEST_F(LostCertificateRun, AFifoAmongTheMarksOrCopiesEndsTheRunBeforeTheTokenIsTouched)
{
    token.Issue("k1", token.Folder() + "/k1.cer", 400);
    const std::vector<std::string> before = token.Objects();
    // A FIFO takes the place of the mark in the first pass and of the copy in the second.
    for (const bool atCopy : {false, true}) {
        SCOPED_TRACE(atCopy ? "copy" : "mark");
        const std::string copy = PlantMark(token.CopiesFolder(), identity, {k2Old, {0x02}, "k2"});
        const std::string path = atCopy ? copy : MarkOf(copy);
        fs::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        view = TScriptedView();

        EXPECT_EQ(Run(), EXIT_FAILED);

        // Only the error box is shown. Neither the put-back nor the write is attempted.
        EXPECT_EQ(WithoutDetails(view.boxes), OneBox("Файл " + path + " не є звичайним файлом", MbOk | MbIconError));
        EXPECT_EQ(token.Objects(), before);
        // The FIFO and its partner file are removed so the next pass plants a fresh pair.
        fs::remove(path);
        fs::remove(atCopy ? MarkOf(copy) : copy);
    }
}

TEST_F(LostCertificateRun, APaddedSerialNumberIsSpelledAlikeByTheListTheCopiesTheRecordAndTheLock)
{
    // The fault module reports this token's serial number as 0A1B.
    setenv("P11FAULT", "serial:0A1B", 1);
    {
        std::unique_ptr<TPKCS11Library> lib;
        const std::vector<TTokenEntry> entries = LoadTokenList(lib, TOKENCERT_FAULT_MODULE);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].serial, "0A1B");
        const std::unique_ptr<TPKCS11Token> opened = ListedToken(*lib, entries[0]);
        EXPECT_EQ(ReadTokenName(*opened).serial, "0A1B");
        EXPECT_EQ(TokenIdentityOf(*opened).serial, "0A1B");
        ASSERT_TRUE(entries[0].tokenInfo);
        CK_TOKEN_INFO plain = *entries[0].tokenInfo;
        // This builds a token info whose serial field holds 0A1B left-aligned and blank-filled.
        // The opened token's lock key must equal the key built from that info.
        std::memset(plain.serialNumber, ' ', sizeof plain.serialNumber);
        std::memcpy(plain.serialNumber, "0A1B", 4);
        EXPECT_EQ(TokenLockKey(*opened), TokenLockKey(plain, entries[0].slotId));
    }
    // k2's copy, marked by a version that kept the blanks in front of the serial number.
    const std::string folder = token.CopiesFolder();
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    WriteFile(folder + "/earlier.der", k2Old);
    // The mark's serial is written as the comment above describes. The run must still match it to
    // this token.
    const std::string mark = "serial 09202030413142\nid 02\nlabel 6b32\n";
    WriteFile(folder + "/earlier.lost", TBytes(mark.begin(), mark.end()));
    const std::string record = token.Folder() + "/../record.jsonl";
    TForm1 form(
        view,
        {"tokencert", "/m", TOKENCERT_FAULT_MODULE, "/f", token.Folder(), "/a", "/p", TTestToken::Pin, "/l", record});

    EXPECT_EQ(StartForm(form, view), EXIT_NO_MATCH);
    unsetenv("P11FAULT");

    EXPECT_EQ(WithoutDetails(view.boxes),
              (std::vector<TShownBox>{{"Повернуто на токен сертифікати, які не вдалося повернути після невдалого "
                                       "запису:\r\n«k2», копія: " +
                                           folder + "/earlier.der",
                                       TForm1::Caption, MbOk, ""},
                                      {NoMatch, TForm1::Caption, MbOk | MbIconError, ""}}));
    EXPECT_EQ(token.CertValue("02"), k2Old);
    // The record's first entry names the serial 0A1B, quoted as JSON.
    EXPECT_EQ(ParseJsonLines(record).at("1.tokenSerial"), R"("0A1B")");
}

TEST(LostCertificateRunOnTwoTokens, OnATokenWhoseSerialNumberReadsBlankNothingGoesBackByItself)
{
    TTwoTokens tokens;
    TTokenIdentity blank = ListedIdentity("tokencert");
    // The identity is saved with its serial cleared, as a run would see the token when its serial
    // reads blank.
    blank.serial.clear();
    // The first token's old certificate of k1, saved while its serial number read blank.
    const std::string copy = PlantMark(tokens.CopiesFolder(), blank, {*tokens.CertValue("01"), {0x01}, "k1"});
    // Its folder holds no renewal for "Склад".
    TTempDir noRenewals;
    tokens.IssueForStranger(noRenewals.Path() + "/stranger.cer");
    // The fault blankserial makes serial numbers read blank during the run. The run picks the
    // other token with /t.
    setenv("P11FAULT", "blankserial", 1);
    TScriptedView view;
    TForm1 form(view,
                {"tokencert", "/m", TOKENCERT_FAULT_MODULE, "/f", noRenewals.Path(), "/a", "/t", TTwoTokens::OtherLabel,
                 "/p", TTwoTokens::OtherPin});

    EXPECT_EQ(StartForm(form, view), EXIT_NO_MATCH);
    unsetenv("P11FAULT");

    EXPECT_EQ(
        view.boxes,
        (std::vector<TShownBox>{
            {"Сертифікат «k1» із файлу " + copy +
                 " не повернуто на токен автоматично: токен не має серійного номера, тому не можна певно сказати, "
                 "що сертифікат знято саме з нього. Щоб повернути його, скопіюйте цей файл у папку сертифікатів і "
                 "запустіть програму ще раз.",
             TForm1::Caption, MbOk | MbIconWarning, ""},
            {NoMatch, TForm1::Caption, MbOk | MbIconError, ""}}));
    // Nothing is put on the other token, and the mark stays for the next run.
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
    EXPECT_TRUE(fs::exists(MarkOf(copy)));
}
