// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "TestSupport.h"
#include "app/CertArchive.h"
#include "app/FileErrorText.h"
#include "host/StateFiles.h"

namespace fs = std::filesystem;

namespace {
// The serial has a space, which copy names must not keep, as the expected prefix "SN_0042_" below
// shows.
const TTokenIdentity Token{"Maker", "Model X", "SN 0042"};
// The fields are, in order, the value, the id and the label, as the checks on scan.lost compare
// them.
const TKeptCertificate Certificate{{0x30, 0x03, 0x02, 0x01, 0x05}, {0xAB}, "k1"};

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A folder of the test's own holding a copy with a mark for Token.
struct TArchiveWithMark {
    TArchiveWithMark()
    {
        copy = archive.Keep(Certificate);
        archive.MarkNotPutBack(copy, Certificate);
        // The mark sits beside its copy: the last four characters, ".der", give way to ".lost", so
        // ".../x.der" pairs with ".../x.lost".
        mark = copy.substr(0, copy.size() - 4) + ".lost";
    }
    // Members are made in declaration order, so temp exists before folder reads its path and
    // folder before archive is given it; reordering them breaks the fixture.
    TTempDir temp;
    std::string folder = temp.Path() + "/tokencert";
    TCertArchive archive{folder, Token};
    std::string copy, mark;
};
}  // namespace

TEST(CertArchive, CopiesAreNamedSafelyAndApartAndMarksFollowThemUntilCleared)
{
    TTempDir temp;
    const std::string folder = temp.Path() + "/tokencert";
    TCertArchive archive(folder, Token);
    // A label with a slash, "..", a colon, an asterisk and a control character: the expected
    // prefix shows "/", ":", "*", "\x01" and the serial's space each turned into "_", while the
    // Cyrillic letters and the dots stay.
    const TKeptCertificate certificate{{0x30, 0x03, 0x02, 0x01, 0x05}, {0xAB}, "Ключ/../a:b*\x01"};

    const std::string first = archive.Keep(certificate), second = archive.Keep(certificate);

    // Two copies of one certificate get different names, so only each name's start and end are
    // fixed.
    EXPECT_NE(first, second);
    for (const std::string& copy : {first, second}) {
        const std::string name = fs::path(copy).filename().string();
        EXPECT_EQ(fs::path(copy).parent_path(), fs::path(folder));
        EXPECT_TRUE(name.starts_with("SN_0042_Ключ_.._a_b__")) << name;
        EXPECT_TRUE(name.ends_with(".der")) << name;
        EXPECT_EQ(ReadFile(copy), certificate.value);
    }
    // A copy alone is no mark.
    EXPECT_TRUE(archive.NotPutBack().lost.empty());

    archive.MarkNotPutBack(second, certificate);
    const TMarkScan scan = archive.NotPutBack();
    ASSERT_EQ(scan.lost.size(), 1u);
    EXPECT_TRUE(scan.unsure.empty());
    EXPECT_TRUE(scan.unreadable.empty());
    EXPECT_EQ(scan.lost[0].name, second);
    EXPECT_EQ(scan.lost[0].certificate.value, certificate.value);
    EXPECT_EQ(scan.lost[0].certificate.id, certificate.id);
    EXPECT_EQ(scan.lost[0].certificate.label, certificate.label);

    // Clearing drops the mark only: the copy itself stays on disk.
    archive.ClearMark(scan.lost[0]);
    EXPECT_TRUE(archive.NotPutBack().lost.empty());
    EXPECT_TRUE(fs::exists(second));
}

TEST(CertArchive, AMarkIsATokensByMakeModelAndSerialNumberAndOneWithoutSerialIsNeverSure)
{
    TArchiveWithMark marked;
    // Each reader opens the marked folder as another token; only all three fields equal find the
    // mark, and "SN 00421" shows the serial is not matched by its prefix.
    const struct {
        const char* name;
        TTokenIdentity token;
        std::size_t lost, unsure;
    } readers[] = {
        {"the same token", Token, 1, 0},
        {"another serial number", {"Maker", "Model X", "SN 00421"}, 0, 0},
        {"another maker", {"Other", "Model X", "SN 0042"}, 0, 0},
        {"another model", {"Maker", "Model Y", "SN 0042"}, 0, 0},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        const TMarkScan scan = TCertArchive(marked.folder, reader.token).NotPutBack();
        EXPECT_EQ(scan.lost.size(), reader.lost);
        EXPECT_EQ(scan.unsure.size(), reader.unsure);
    }

    // A token with a blank serial cannot be told from others of its make and model, so even its
    // own mark comes back unsure, not lost.
    const TTokenIdentity blank{"Maker", "Model X", ""};
    TCertArchive blankArchive(marked.folder, blank);
    const std::string copy = blankArchive.Keep(Certificate);
    blankArchive.MarkNotPutBack(copy, Certificate);
    const TMarkScan scan = blankArchive.NotPutBack();
    EXPECT_TRUE(scan.lost.empty());
    ASSERT_EQ(scan.unsure.size(), 1u);
    EXPECT_EQ(scan.unsure[0].name, copy);
}

TEST(CertArchive, MarksOfThePreviousVersionCountByTheirSerialNumberWhenItIsNotBlank)
{
    TTempDir temp;
    const std::string folder = temp.Path() + "/tokencert";
    TCertArchive archive(folder, Token);
    // The folder is made owner-only before the files are written by hand, since a folder open to
    // others is refused, as the folder test below shows.
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    WriteFile(folder + "/old.der", Certificate.value);
    // "SN 0042" padded as the previous version read it; id AB; label "k1".
    WriteText(folder + "/old.lost", "serial 534e2030303432\nid ab\nlabel 6b31\n");
    WriteFile(folder + "/blank.der", Certificate.value);
    // Old marks carry only serial, id and label: the first matches Token by serial alone, while
    // the blank one is unsure for a reader with a blank serial whatever its make and model.
    WriteText(folder + "/blank.lost", "serial \nid ab\nlabel 6b31\n");

    const TMarkScan scan = archive.NotPutBack();
    ASSERT_EQ(scan.lost.size(), 1u);
    EXPECT_EQ(scan.lost[0].name, folder + "/old.der");
    EXPECT_EQ(scan.lost[0].certificate.label, "k1");
    const TMarkScan blank = TCertArchive(folder, {"Any", "Make", ""}).NotPutBack();
    EXPECT_TRUE(blank.lost.empty());
    ASSERT_EQ(blank.unsure.size(), 1u);
    EXPECT_EQ(blank.unsure[0].name, folder + "/blank.der");
}

TEST(CertArchive, AMarkThatCannotBeReadIsNamedAndTheOthersStillCount)
{
    // Every bad text is written beside a good mark, in a fresh archive each time, so the scan must
    // name bad.lost as unreadable and still count the good copy as lost.
    const struct {
        const char* name;
        std::string text;
    } bad[] = {
        {"non-hex field", "manufacturer 4d616b6572\nmodel 4d6f64656c2058\nserial zz\nid ab\nlabel 6b31\n"},
        {"odd hex", "manufacturer 4d616b6572\nmodel 4d6f64656c2058\nserial 534\nid ab\nlabel 6b31\n"},
        {"truncated", "manufacturer 4d616b6572\nmodel 4d6f64656c2058\nserial 534e2030303432\nid a"},
        {"no label", "manufacturer 4d616b6572\nmodel 4d6f64656c2058\nserial 534e2030303432\nid ab\n"},
        {"make without model", "manufacturer 4d616b6572\nserial 534e2030303432\nid ab\nlabel 6b31\n"},
        {"unknown word", "serial 534e2030303432\nid ab\nlabel 6b31\nowner 00\n"},
        {"twice", "serial 534e2030303432\nserial 534e2030303432\nid ab\nlabel 6b31\n"},
        {"garbage", std::string("\x00\xff\n\x01", 4)},
        {"empty", ""},
        {"too long", "serial 534e2030303432\nid ab\nlabel " + std::string(8192, 'a') + "\n"},
    };
    for (const auto& mark : bad) {
        SCOPED_TRACE(mark.name);
        TArchiveWithMark marked;
        WriteFile(marked.folder + "/bad.der", Certificate.value);
        WriteText(marked.folder + "/bad.lost", mark.text);

        const TMarkScan scan = marked.archive.NotPutBack();
        EXPECT_EQ(scan.lost.size(), 1u);
        ASSERT_EQ(scan.unreadable.size(), 1u);
        EXPECT_EQ(scan.unreadable[0].name, marked.folder + "/bad.lost");
    }

    // A mark whose copy is gone counts as unreadable, named by the mark's path, not as lost.
    TArchiveWithMark withoutCopy;
    fs::remove(withoutCopy.copy);
    const TMarkScan scan = withoutCopy.archive.NotPutBack();
    EXPECT_TRUE(scan.lost.empty());
    ASSERT_EQ(scan.unreadable.size(), 1u);
    EXPECT_EQ(scan.unreadable[0].name, withoutCopy.mark);
}

TEST(CertArchive, AnythingButARegularFileAtAMarkOrCopyIsRefusedByNameAtOnce)
{
    // A FIFO at the mark or the copy: opening one to read blocks until a writer comes, so the scan
    // must throw THostFileError naming the path rather than wait on it.
    for (const bool atCopy : {false, true}) {
        SCOPED_TRACE(atCopy ? "copy" : "mark");
        TArchiveWithMark marked;
        const std::string path = atCopy ? marked.copy : marked.mark;
        fs::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

        try {
            (void)marked.archive.NotPutBack();
            ADD_FAILURE() << "a FIFO was read";
        } catch (const THostFileError& error) {
            EXPECT_EQ(FileErrorText(error), "Файл " + path + " не є звичайним файлом");
        }
    }
}

TEST(CertArchive, AFolderOfAnotherUserOrOpenToOthersIsNotUsed)
{
    const struct {
        const char* name;
        fs::perms mode;
        uid_t owner;
        std::string problem;
    } folders[] = {
        {"world-writable", fs::perms::all, getuid(), "До папки {} можуть записувати інші користувачі"},
        {"group-writable", fs::perms::owner_all | fs::perms::group_all, getuid(),
         "До папки {} можуть записувати інші користувачі"},
        {"another user's", fs::perms::owner_all, getuid() + 1, "Папка {} належить іншому користувачеві"},
    };
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.name);
        // Handing the folder to another uid needs root, so that case is skipped for other users.
        if (folder.owner != getuid() && getuid() != 0)
            continue;
        TArchiveWithMark marked;
        fs::permissions(marked.folder, folder.mode);
        ASSERT_EQ(chown(marked.folder.c_str(), folder.owner, static_cast<gid_t>(-1)), 0);
        std::string problem = folder.problem;
        // The "{}" in the expected text is replaced by the folder's path.
        problem.replace(problem.find("{}"), 2, marked.folder);

        const std::optional<THostFileError> found = marked.archive.Problem();
        ASSERT_TRUE(found);
        EXPECT_EQ(FileErrorText(*found), problem);
        // Reading and writing both refuse the folder; Keep's error is checked only as a
        // std::runtime_error.
        EXPECT_THROW((void)marked.archive.NotPutBack(), THostFileError);
        EXPECT_THROW((void)marked.archive.Keep(Certificate), std::runtime_error);
        // The archive reports the folder's mode but must not change it.
        EXPECT_EQ(fs::status(marked.folder).permissions(), folder.mode) << "the folder was changed";
    }
    TTempDir temp;
    // A folder not made yet is no problem: it has no owner or mode to object to.
    EXPECT_FALSE(TCertArchive(temp.Path() + "/not-yet", Token).Problem());
}

TEST(CertArchive, ALinkPlantedAtTheNameIsNotFollowed)
{
    TTempDir temp;
    const std::string folder = temp.Path() + "/tokencert";
    fs::create_directory(folder);
    // copy.der is a link to a file that does not exist, so creating through it would make target.
    fs::create_symlink(temp.File("target"), fs::path(folder) / "copy.der");

    EXPECT_FALSE(CreateNewFile(folder, "copy.der", {1, 2, 3}));

    EXPECT_FALSE(fs::exists(temp.File("target")));
    // A fresh name in the same folder still works, so the refusal is for the link, not the folder.
    EXPECT_TRUE(CreateNewFile(folder, "other.der", {1, 2, 3}));
}
