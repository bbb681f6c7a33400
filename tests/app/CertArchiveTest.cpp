// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "app/CertArchive.h"
#include "app/StateFiles.h"

namespace fs = std::filesystem;

TEST(CertArchive, CopiesAreNamedSafelyAndApartAndMarksFollowThemUntilCleared)
{
    TTempDir temp;
    const std::string folder = temp.Path() + "/tokencert";
    TCertArchive archive(folder, "SN 0042");
    const TKeptCertificate certificate{{0x30, 0x03, 0x02, 0x01, 0x05}, {0xAB}, "Ключ/../a:b*\x01"};

    const std::string first = archive.Keep(certificate), second = archive.Keep(certificate);

    EXPECT_NE(first, second);
    for (const std::string& copy : {first, second}) {
        const std::string name = fs::path(copy).filename().string();
        EXPECT_EQ(fs::path(copy).parent_path(), fs::path(folder));
        EXPECT_TRUE(name.starts_with("SN_0042_Ключ_.._a_b__")) << name;
        EXPECT_TRUE(name.ends_with(".der")) << name;
        EXPECT_EQ(ReadFile(copy), certificate.value);
    }
    EXPECT_TRUE(archive.NotPutBack().empty());

    archive.MarkNotPutBack(second, certificate);
    const std::vector<TLostCertificate> lost = archive.NotPutBack();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].name, second);
    EXPECT_EQ(lost[0].certificate.value, certificate.value);
    EXPECT_EQ(lost[0].certificate.id, certificate.id);
    EXPECT_EQ(lost[0].certificate.label, certificate.label);
    // Another token's marks are its own.
    EXPECT_TRUE(TCertArchive(folder, "SN 00421").NotPutBack().empty());

    archive.ClearMark(lost[0]);
    EXPECT_TRUE(archive.NotPutBack().empty());
    EXPECT_TRUE(fs::exists(second));
}

TEST(CertArchive, ALinkPlantedAtTheNameIsNotFollowed)
{
    TTempDir temp;
    const std::string folder = temp.Path() + "/tokencert";
    fs::create_directory(folder);
    fs::create_symlink(temp.File("target"), fs::path(folder) / "copy.der");

    EXPECT_FALSE(CreateNewFile(folder, "copy.der", {1, 2, 3}));

    EXPECT_FALSE(fs::exists(temp.File("target")));
    EXPECT_TRUE(CreateNewFile(folder, "other.der", {1, 2, 3}));
}
