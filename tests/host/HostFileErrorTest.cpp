// SPDX-License-Identifier: Apache-2.0
// The machine's files fail with a typed error: a disk that is full and a link planted where a
// folder or file of the user's belongs are told apart by what the error holds, not by words.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "host/HostFileError.h"
#include "host/Settings.h"
#include "host/StateFiles.h"

namespace fs = std::filesystem;

namespace {
// What call raised, as a line of plain values: action, fault and code; "none" when nothing.
std::string Raised(const std::function<void()>& call)
{
    // Only THostFileError is caught. Any other exception leaves Raised and fails the test, and a
    // call that returns normally yields "none".
    try {
        call();
    } catch (const THostFileError& error) {
        // The enums print as integers, in the same order Expected uses. A result string equals the
        // expected one only when action, fault, code and path all agree.
        return std::to_string(static_cast<int>(error.Action())) + " " +
            std::to_string(static_cast<int>(error.Fault())) + " " + std::to_string(error.Code()) + " " + error.Path();
    }
    return "none";
}

// This format must stay in step with Raised's. A field added to one and not the other makes every
// comparison fail.
std::string Expected(TFileAction action, TFileFault fault, int code, const std::string& path)
{
    return std::to_string(static_cast<int>(action)) + " " + std::to_string(static_cast<int>(fault)) + " " +
        std::to_string(code) + " " + path;
}

// Fills the file system that holds folder to its last byte.
void FillDisk(const std::string& folder)
{
    // The first loop stops once a 4096-byte write returns 0 or -1. The second loop then writes
    // single bytes, so free space too small for a whole block is used up as well.
    const int fill = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (write(fill, block.data(), block.size()) > 0) { }
    while (write(fill, block.data(), 1) > 0) { }
    close(fill);
}

// On a small file system of its own (disk) that is full: a saved copy and the remembered
// module; what each raised goes to the file said, a line each.
int WritesOnAFullDisk(const std::string& disk, const std::string& said)
{
    // The state and config folders are made before FillDisk runs. Their creation therefore cannot
    // fail for lack of space, and only the writes under test meet the full disk.
    const std::string state = disk + "/state";
    PrepareStateFolder(state);
    fs::create_directories(disk + "/config");
    // XDG_CONFIG_HOME points into the small disk, where the expected path
    // disk/config/tokencert.conf shows RememberModule writes.
    setenv("XDG_CONFIG_HOME", (disk + "/config").c_str(), 1);
    FillDisk(disk);
    // 1000 bytes cannot fit on the full disk, so CreateNewFile is expected to raise WriteFile with
    // fault System and ENOSPC.
    std::string lines = Raised([&] { CreateNewFile(state, "copy.der", TBytes(1000, 0x30)); }) + "\n";
    // The caller expects "no copy left": a failed write must not leave a partial copy.der behind.
    lines += (fs::exists(state + "/copy.der") ? "half a copy left\n" : "no copy left\n");
    lines += Raised([] { RememberModule("/opt/token/module.so"); }) + "\n";
    // Results go to the file as plain text, so the caller compares them all in one expectation
    // after RunOnOwnDisk returns. The 0 returned is the status the caller asserts.
    WriteFile(said, TBytes(lines.begin(), lines.end()));
    return 0;
}
}  // namespace

TEST(HostFileError, AFullDiskIsTheSystemsRefusalWithItsCode)
{
    TTempDir dir;
    const std::string disk = dir.File("disk").string(), said = dir.File("said").string();
    fs::create_directories(disk);
    // RunOnOwnDisk gives the callback a 64k file system at disk. NoOwnDisk means none could be set
    // up, and the test is skipped rather than failed.
    const int status = RunOnOwnDisk(disk, "64k", [&] { return WritesOnAFullDisk(disk, said); });
    if (status == NoOwnDisk)
        GTEST_SKIP() << "no private mount namespace here (needs root)";
    ASSERT_EQ(status, 0);

    EXPECT_EQ(
        ReadText(said),
        Expected(TFileAction::WriteFile, TFileFault::System, ENOSPC, disk + "/state/copy.der") + "\nno copy left\n" +
            Expected(TFileAction::RememberModule, TFileFault::System, ENOSPC, disk + "/config/tokencert.conf") + "\n");
}

TEST(HostFileError, ALinkPlantedInTheStateFolderIsRefusedAsALink)
{
    TTempDir dir;
    const std::string elsewhere = dir.File("elsewhere").string(), state = dir.File("state").string();
    fs::create_directory(elsewhere);
    // elsewhere is owner-only, so the only thing wrong with reaching it is the link itself.
    fs::permissions(elsewhere, fs::perms::owner_all);
    WriteFile(elsewhere + "/copy.der", {1, 2, 3});
    const std::string folderLink = dir.File("linked-state").string(), fileAsFolder = dir.File("file-state").string();
    WriteFile(fileAsFolder, {1});
    fs::create_directory_symlink(elsewhere, folderLink);
    PrepareStateFolder(state);
    // state is a proper folder and only its copy.der entry is a link, to a real file, so that case
    // tests the file check alone.
    fs::create_symlink(elsewhere + "/copy.der", state + "/copy.der");

    // The linked folder and the plain file both give ENOTDIR. Only the fault, Link against System,
    // tells them apart. The file link gives Link with ELOOP.
    const struct {
        const char* name;
        std::function<void()> call;
        std::string raised;
    } cases[] = {
        {"a copy saved into a linked folder", [&] { CreateNewFile(folderLink, "new.der", {1}); },
         Expected(TFileAction::OpenFolder, TFileFault::Link, ENOTDIR, folderLink)},
        {"the names in a linked folder", [&] { StateFileNames(folderLink, ".der"); },
         Expected(TFileAction::OpenFolder, TFileFault::Link, ENOTDIR, folderLink)},
        {"a file where the folder belongs", [&] { CreateNewFile(fileAsFolder, "new.der", {1}); },
         Expected(TFileAction::OpenFolder, TFileFault::System, ENOTDIR, fileAsFolder)},
        {"a copy read through a link", [&] { ReadStateFile(state, "copy.der", 100); },
         Expected(TFileAction::OpenFile, TFileFault::Link, ELOOP, state + "/copy.der")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised(c.call), c.raised);
    }
    // StateFolderFault reports the same Link fault for the linked folder, handed back as a value
    // rather than raised.
    EXPECT_EQ(StateFolderFault(folderLink)->Fault(), TFileFault::Link);
    // The refused CreateNewFile through folderLink must have written nothing into the folder the
    // link points at.
    EXPECT_FALSE(fs::exists(elsewhere + "/new.der"));
}

TEST(HostFileError, AFolderOthersMayWriteIntoOrAFileOfAnotherUserIsNamedForWhatItIs)
{
    TTempDir dir;
    const std::string state = dir.File("state").string();
    PrepareStateFolder(state);
    WriteFile(state + "/theirs.lost", {1});
    // Handing the file to another uid succeeds only with the right to chown, and without that
    // right this check is skipped. The expected code is 0 because the refusal is the program's
    // own, not a system error.
    if (chown((state + "/theirs.lost").c_str(), getuid() + 1, static_cast<gid_t>(-1)) == 0) {
        EXPECT_EQ(Raised([&] { ReadStateFile(state, "theirs.lost", 100); }),
                  Expected(TFileAction::OpenFile, TFileFault::OtherOwner, 0, state + "/theirs.lost"));
    }
    // A FIFO is refused as NotAFile, again with code 0.
    ASSERT_EQ(mkfifo((state + "/fifo.lost").c_str(), 0600), 0);
    EXPECT_EQ(Raised([&] { ReadStateFile(state, "fifo.lost", 100); }),
              Expected(TFileAction::OpenFile, TFileFault::NotAFile, 0, state + "/fifo.lost"));
    // Adding group write to the state folder makes listing it fail with OpenToOthers, reported
    // against the folder path.
    fs::permissions(state, fs::perms::owner_all | fs::perms::group_write);
    EXPECT_EQ(Raised([&] { StateFileNames(state, ".lost"); }),
              Expected(TFileAction::OpenFolder, TFileFault::OpenToOthers, 0, state));
}
