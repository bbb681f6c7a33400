// SPDX-License-Identifier: Apache-2.0
#include "folder/CertFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <future>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Fixtures.h"
#include "certs/Base64Parser.h"
#include "folder/FileSystem.h"
#include "der/DerCodec.h"
#include "der/CertPaths.h"

namespace fs = std::filesystem;

namespace {

// Pads with zero bytes. The size cases expect those zeros to be left out of the certificate found.
TBytes PaddedTo(TBytes data, std::size_t size)
{
    data.resize(size, 0);
    return data;
}

// The smallest DER that passes the certificate test: Certificate and TBSCertificate
// holding serialNumber, four empty SEQUENCEs and a subjectPublicKeyInfo.
const TBytes kSkeleton = {0x30, 0x14, 0x30, 0x12, 0x02, 0x01, 0x01, 0x30, 0x00, 0x30, 0x00,
                          0x30, 0x00, 0x30, 0x00, 0x30, 0x05, 0x30, 0x00, 0x03, 0x01, 0x00};

// Runs what may open the named pipe at fifo; should it block there, a writer releases it
// and the test fails instead of hanging.
template <typename T>
T WithoutHanging(const fs::path& fifo, const std::function<T()>& run)
{
    // Runs on its own thread so the wait can time out. Opening the pipe for writing releases a
    // reader blocked in open, and get() then waits for the run to finish and returns its value.
    auto result = std::async(std::launch::async, run);
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "blocked opening the named pipe";
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd >= 0)
            close(fd);
    }
    return result.get();
}

TEST(ScanCertFolder, NamePattern)
{
    const TBytes der = Fixture("rsa-ca-t2.der");
    // Case is ignored. Accepted names end in an extension that begins with c (of any length), or
    // that is exactly pem or der. A name with no dot, or nothing after it, is refused, while
    // ".cer" alone counts.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"x.cer", true},     {"x.CRT", true},      {"x.c", true},   {"x.cert", true}, {"x.Cxx", true}, {".cer", true},
        {"x.bak.cer", true}, {"x.cer.bak", false}, {"x.pem", true}, {"x.DER", true},  {"x.Pem", true}, {"x.pe", false},
        {"x.derx", false},   {"x.pem.txt", false}, {"x", false},    {"x.", false},    {"cer", false},
    };
    for (const auto& [name, collected] : cases) {
        // Each name gets its own folder, so one collected file can be told apart from none.
        TTempDir folder;
        WriteFile(folder.File(name), der);
        EXPECT_EQ(ScanCertFolder(folder.Path()).certs.size(), collected ? 1u : 0u) << name;
    }
}

TEST(ScanCertFolder, SizeBounds)
{
    const TBytes der = Fixture("rsa-ca-t2.der");
    struct Case {
        TBytes data;
        bool collected;
        TBytes certificate;
    };
    // Files of 151 to 7999 bytes are read; 150 and 8000 are refused. The skeleton passes the
    // certificate test at any padding, so only the size decides.
    const std::vector<Case> cases = {
        {PaddedTo(kSkeleton, 150), false, {}},
        {PaddedTo(kSkeleton, 151), true, kSkeleton},
        {PaddedTo(der, 7999), true, der},
        {PaddedTo(der, 8000), false, {}},
    };
    for (const auto& c : cases) {
        TTempDir folder;
        WriteFile(folder.File("x.cer"), c.data);
        const auto certs = ScanCertFolder(folder.Path()).certs;
        ASSERT_EQ(certs.size(), c.collected ? 1u : 0u) << c.data.size() << " bytes";
        if (c.collected) {
            EXPECT_EQ(certs.front().der, c.certificate) << "the certificate without the padding after it";
        }
    }
}

// Decodes the first base64 block of a PEM text, or gives empty bytes when there is none. Here it
// yields a private key as DER.
TBytes FirstBlock(const TBytes& pem)
{
    TBase64Parser parser;
    parser.ParseData(pem.data(), static_cast<std::int32_t>(pem.size()));
    return parser.Count() > 0 ? parser.items.front() : TBytes();
}

TEST(ScanCertFolder, Contents)
{
    const TBytes der = Fixture("ec-ku-c0.der");
    TBytes noBitString = der;
    int pos = -1, len = 0;
    ASSERT_EQ(DerLocate(noBitString, certpath::kSubjectPublicKey, pos, len), DER_OK);
    // Changes the subjectPublicKey element's tag to OCTET STRING, so only that check can fail.
    noBitString[static_cast<std::size_t>(pos)] = 0x04;
    // Dropping the last ten bytes leaves declared lengths running past the file's end.
    const TBytes cut(der.begin(), der.end() - 10);
    // The newlines lift the file past the 150-byte floor, so its contents decide.
    const TBytes eightBytes = Bytes("-----BEGIN A-----\nMAYCAQECAQE=\n-----END A-----\n" + std::string(120, '\n'));

    struct Case {
        std::string what;
        TBytes file;
        TBytes expected;  // empty: dropped
    };
    // Each file is written as x.cer; an empty expectation means no certificate may be found.
    const std::vector<Case> cases = {
        {"DER", der, der},
        {"PEM", Fixture("pem-lf.pem"), der},
        {"encrypted headers", Fixture("pem-headers.pem"), der},
        {"two blocks", Fixture("pem-two-blocks.pem"), der},
        {"private key block first", Fixture("pem-key-first.pem"), der},
        {"lines of its own before the block", Fixture("pem-bag-attributes.pem"), der},
        {"private key alone", Fixture("key-encrypted.pem"), {}},
        {"private key as DER", FirstBlock(Fixture("pem-key-first.pem")), {}},
        {"lower-case BEGIN", Fixture("pem-lower-begin.pem"), {}},
        {"wrapped at 70", Fixture("pem-wrap70.pem"), {}},
        {"certificate request", Fixture("ec-request.der"), {}},
        {"no BIT STRING after the algorithm", noBitString, {}},
        {"lengths past the end", cut, {}},
        {"8 bytes of DER starting with 0x30", eightBytes, {}},
        {"text", Bytes(std::string(300, 'x')), {}},
    };
    for (const auto& c : cases) {
        TTempDir folder;
        WriteFile(folder.File("x.cer"), c.file);
        const auto certs = ScanCertFolder(folder.Path()).certs;
        if (c.expected.empty()) {
            EXPECT_TRUE(certs.empty()) << c.what;
        } else {
            ASSERT_EQ(certs.size(), 1u) << c.what;
            EXPECT_EQ(certs.front().der, c.expected) << c.what;
        }
    }
}

// Reasons by file name, "duplicate of" joined to the reason.
std::map<std::string, std::string> Skipped(const TFolderScan& scan)
{
    // Indexed by the reason's numeric value, so this order must follow the reason values. Only a
    // duplicate has an original name here to append.
    static const char* const kReasons[] = {"extension", "not a file",        "unreadable",
                                           "size",      "not a certificate", "duplicate of "};
    std::map<std::string, std::string> skipped;
    for (const TSkippedFile& file : scan.skipped)
        skipped.emplace(file.fileName, kReasons[static_cast<int>(file.reason)] + file.original);
    return skipped;
}

std::vector<std::string> CertNames(const TFolderScan& scan)
{
    std::vector<std::string> names;
    for (const TFolderCertificate& cert : scan.certs)
        names.push_back(cert.fileName);
    return names;
}

TEST(ScanCertFolder, OneCertificateIsTakenOnceItsOtherFilesAreDuplicates)
{
    TTempDir folder;
    WriteFile(folder.File("b.cer"), Fixture("pem-crlf.pem"));
    // Files are taken in name order. a.der takes the certificate, b.cer's PEM of it and c.der's
    // copy become duplicates, and d.pem is accepted though it holds DER.
    WriteFile(folder.File("a.der"), Fixture("ec-ku-c0.der"));
    WriteFile(folder.File("c.der"), Fixture("ec-ku-c0.der"));
    WriteFile(folder.File("d.pem"), Fixture("rsa-ca-t2.der"));
    const TFolderScan scan = ScanCertFolder(folder.Path());
    EXPECT_EQ(CertNames(scan), (std::vector<std::string>{"a.der", "d.pem"}));
    EXPECT_EQ(scan.certs[0].der, Fixture("ec-ku-c0.der"));
    EXPECT_EQ(Skipped(scan),
              (std::map<std::string, std::string>{{"b.cer", "duplicate of a.der"}, {"c.der", "duplicate of a.der"}}));
}

TEST(ScanCertFolder, FolderText)
{
    TTempDir folder;
    WriteFile(folder.File("x.cer"), Fixture("rsa-ca-t2.der"));
    EXPECT_EQ(ScanCertFolder(folder.Path()).certs.size(), 1u);
    // A trailing slash is accepted. A missing path, or one that names a file, gives no
    // certificates.
    EXPECT_EQ(ScanCertFolder(folder.Path() + "/").certs.size(), 1u);
    EXPECT_TRUE(ScanCertFolder(folder.Path() + "/missing").certs.empty());
    EXPECT_TRUE(ScanCertFolder(folder.File("x.cer").string()).certs.empty()) << "a file is no folder";
}

TEST(ScanCertFolder, TellsWhatBecameOfTheFolder)
{
    TTempDir folder;
    WriteFile(folder.File("x.cer"), Fixture("rsa-ca-t2.der"));
    struct Case {
        std::string text;
        TFolderState state;
        std::size_t certs;
    };
    // The state tells an empty text, a missing path at any depth and a path naming a file apart
    // from a folder that was listed.
    const std::vector<Case> cases = {
        {folder.Path(), TFolderState::Listed, 1},
        {folder.Path() + "/", TFolderState::Listed, 1},
        {"", TFolderState::NotGiven, 0},  // never the root
        {folder.Path() + "/missing", TFolderState::Missing, 0},
        {folder.Path() + "/missing/deeper", TFolderState::Missing, 0},
        {folder.File("x.cer").string(), TFolderState::NotAFolder, 0},
    };
    for (const Case& c : cases) {
        const TFolderScan scan = ScanCertFolder(c.text);
        EXPECT_EQ(scan.state, c.state) << c.text;
        EXPECT_EQ(scan.certs.size(), c.certs) << c.text;
    }
}

TEST(ScanCertFolder, UnreadableFolder)
{
    // Root reads any folder, so the Unreadable state could not be reached.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    TTempDir folder;
    fs::create_directory(folder.File("locked"));
    chmod(folder.File("locked").c_str(), 0);
    EXPECT_EQ(ScanCertFolder(folder.File("locked").string()).state, TFolderState::Unreadable);
    // Puts the mode back so the folder is accessible again when the test ends.
    chmod(folder.File("locked").c_str(), 0755);
}

TEST(ScanCertFolder, NamesTheFilesItTookAndWhyItLeftTheOthers)
{
    TTempDir folder;
    const TBytes der = Fixture("rsa-ca-t2.der");
    WriteFile(folder.File("good.cer"), der);
    WriteFile(folder.File("small.cer"), TBytes(150, 0x30));
    WriteFile(folder.File("big.crt"), PaddedTo(der, 8000));
    WriteFile(folder.File("junk.cer"), TBytes(300, 'x'));
    WriteFile(folder.File("notes.txt"), TBytes(300, 'x'));
    WriteFile(folder.File("readme"), TBytes(10, 'x'));
    WriteFile(folder.File("bag.pem"), Fixture("pem-bag-attributes.pem"));
    WriteFile(folder.File("same.der"), der);
    WriteFile(folder.File("locked.cer"), der);
    chmod(folder.File("locked.cer").c_str(), 0);

    const TFolderScan scan = ScanCertFolder(folder.Path());
    // bag.pem sorts before good.cer, so the certificate from good.cer is the second entry.
    EXPECT_EQ(CertNames(scan), (std::vector<std::string>{"bag.pem", "good.cer"}));
    EXPECT_EQ(scan.certs[1].der, der);
    // Both size bounds give "size". notes.txt and readme give "extension" whatever they hold.
    // same.der matches good.cer's bytes. Root can read locked.cer, so it becomes a duplicate
    // instead of unreadable.
    std::map<std::string, std::string> expected = {
        {"big.crt", "size"},
        {"junk.cer", "not a certificate"},
        {"notes.txt", "extension"},
        {"readme", "extension"},
        {"same.der", "duplicate of good.cer"},
        {"small.cer", "size"},
        {"locked.cer", geteuid() == 0 ? "duplicate of good.cer" : "unreadable"}};
    EXPECT_EQ(Skipped(scan), expected);
    // The skipped list must be in strictly rising name order.
    for (std::size_t i = 1; i < scan.skipped.size(); ++i)
        EXPECT_LT(scan.skipped[i - 1].fileName, scan.skipped[i].fileName) << "by name";
}

TEST(ScanCertFolder, ACertificateEndsWithItsElement)
{
    TTempDir folder;
    const TBytes der = Fixture("rsa-ca-t2.der");
    TBytes followed = der;
    for (char c : std::string("\r\n-- end --\r\n"))
        followed.push_back(static_cast<std::uint8_t>(c));
    WriteFile(folder.File("a-followed.cer"), followed);
    WriteFile(folder.File("b-bare.cer"), der);

    // Duplicates are judged on the certificate element, not the file: the text after the DER is
    // cut, so the bare copy matches it.
    const TFolderScan scan = ScanCertFolder(folder.Path());
    ASSERT_EQ(CertNames(scan), std::vector<std::string>{"a-followed.cer"});
    EXPECT_EQ(scan.certs[0].der, der);
    EXPECT_EQ(Skipped(scan), (std::map<std::string, std::string>{{"b-bare.cer", "duplicate of a-followed.cer"}}));
}

TEST(ScanCertFolder, KindsOfEntries)
{
    TTempDir folder;
    const TBytes der = Fixture("rsa-ca-t2.der");
    WriteFile(folder.File(".hidden.cer"), der);
    WriteFile(folder.File("readonly.cer"), Fixture("rsa-ca-t3.der"));
    chmod(folder.File("readonly.cer").c_str(), 0444);
    fs::create_directory(folder.File("dir.cer"));
    WriteFile(folder.File("dir.cer") / "inner.cer", der);
    fs::create_directory(folder.File("other"));
    WriteFile(folder.File("other") / "target.pem", Fixture("rsa-ca-t1.der"));
    fs::create_symlink(folder.File("other") / "target.pem", folder.File("link.cer"));
    fs::create_symlink(folder.File("other"), folder.File("dirlink.cer"));
    fs::create_symlink(folder.File("gone"), folder.File("dangling.cer"));
    ASSERT_EQ(mkfifo(folder.File("pipe.cer").c_str(), 0644), 0);

    // The scan may block opening pipe.cer, so the pipe's writer guards it.
    const auto scan =
        WithoutHanging<TFolderScan>(folder.File("pipe.cer"), [&] { return ScanCertFolder(folder.Path()); });
    // The hidden file, the read-only file and the link to a regular file; what is no regular
    // file is named and never entered.
    EXPECT_EQ(CertNames(scan), (std::vector<std::string>{".hidden.cer", "link.cer", "readonly.cer"}));
    // "other" has no certificate extension yet is reported as "not a file", so the kind of entry
    // is judged before the name.
    EXPECT_EQ(Skipped(scan),
              (std::map<std::string, std::string>{{"dangling.cer", "not a file"},
                                                  {"dir.cer", "not a file"},
                                                  {"dirlink.cer", "not a file"},
                                                  {"other", "not a file"},
                                                  {"pipe.cer", "not a file"}}));
}

// Descriptors of this process open on path.
int OpenDescriptorsOn(const fs::path& path)
{
    int count = 0;
    // Each entry of /proc/self/fd is a link to what that descriptor has open. The error_code keeps
    // an entry that vanishes during the walk from throwing.
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec) == path)
            ++count;
    }
    return count;
}

TEST(ReadFolderFiles, ClosesTheFolderWhenTheCallbackThrows)
{
    TTempDir folder;
    WriteFile(folder.File("a.cer"), Fixture("rsa-ca-t2.der"));
    // Accepts every name and size and throws from OnFile. The exception must reach the caller, and
    // no descriptor on the folder may be left open.
    struct TThrowingReader final : TFolderReader {
        bool Wanted(std::string_view) override { return true; }
        bool SizeWanted(std::string_view, std::uint64_t) override { return true; }
        void OnFile(std::string_view, TBytes&&) override { throw std::bad_alloc(); }
        void OnRefused(std::string_view, TEntryRefusal) override { }
    } reader;
    EXPECT_THROW(ReadFolderFiles(folder.Path(), reader), std::bad_alloc);
    EXPECT_EQ(OpenDescriptorsOn(folder.Path()), 0);
}

TEST(ReadFileBytes, RegularFilesOnly)
{
    TTempDir folder;
    const TBytes der = Fixture("rsa-ca-t2.der");
    WriteFile(folder.File("file"), der);
    WriteFile(folder.File("empty"), {});
    ASSERT_EQ(mkfifo(folder.File("pipe").c_str(), 0644), 0);

    // Only a regular file gives bytes. An empty file, a missing path, a folder and a pipe all give
    // empty bytes; the pipe call is guarded since opening it could block.
    EXPECT_EQ(ReadFileBytes(folder.File("file").string()), der);
    EXPECT_TRUE(ReadFileBytes(folder.File("empty").string()).empty());
    EXPECT_TRUE(ReadFileBytes(folder.File("missing").string()).empty());
    EXPECT_TRUE(ReadFileBytes(folder.Path()).empty());
    EXPECT_TRUE(WithoutHanging<TBytes>(folder.File("pipe"), [&] {
                    return ReadFileBytes(folder.File("pipe").string());
                }).empty());
}

}  // namespace
