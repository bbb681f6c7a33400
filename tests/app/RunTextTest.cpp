// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RunText.h"
#include "common/Clock.h"

namespace {

// Builds a key record for the plan. keylen stays 0 unless it is given, as it is for the EC, DSA
// and unknown keys below, so the sizes expected for those keys do not come from keylen.
TKeyRecord Key(const std::string& name, const std::string& algOid, TBytes pubkey, std::int32_t keylen = 0)
{
    TKeyRecord key;
    key.name = name;
    key.algOid = algOid;
    key.pubkey = std::move(pubkey);
    key.keylen = keylen;
    return key;
}

// An EC point as the token holds it: an OCTET STRING around 04, X and Y.
TBytes EcPoint(std::size_t coordinate)
{
    // point counts the 04 marker and both coordinates. A 32-byte coordinate gives 65, which is
    // below 0x80, so one length byte follows the tag. A 66-byte coordinate gives 133, which needs
    // the long form: 0x81 and then the length.
    const std::size_t point = 1 + 2 * coordinate;
    TBytes value = point < 0x80 ? TBytes{0x04, static_cast<std::uint8_t>(point)}
                                : TBytes{0x04, 0x81, static_cast<std::uint8_t>(point)};
    value.push_back(0x04);
    // The coordinates are filled with 0x11 because only their length matters here. Coordinates of
    // 32, 48 and 66 bytes are expected to show as EC 256, 384 and 521.
    value.resize(value.size() + 2 * coordinate, 0x11);
    return value;
}

TEST(PlanText, NamesEachKeyByTypeAndSize)
{
    TRunPlan plan;
    // Indexed by the number of keys already in the plan, so the nth key gets ids[n]. The empty
    // third id is expected to print as a dash, and 0A FF as lowercase 0aff.
    const std::vector<TBytes> ids = {{0x01}, {0x0A, 0xFF}, {}, {0x04}, {0x05}, {0x06}, {0x07}};
    // The key is taken by value so that it can be moved into the run.
    for (TKeyRecord key : {
             Key("r", "1.2.840.113549.1.1.1", TBytes(256, 0xA5), 2048),
             Key("p256", "1.2.840.10045.2.1", EcPoint(32)),
             Key("p384", "1.2.840.10045.2.1", EcPoint(48)),
             Key("p521", "1.2.840.10045.2.1", EcPoint(66)),
             Key("dsa", "1.2.840.10040.4.1", TBytes(255, 0x5A)),
             Key("dstu", "1.2.804.2.1.1.1.1.3.1.1", TBytes(33, 1), 257),
             Key("other", "", TBytes(8, 1)),
         }) {
        TKeyRun run;
        run.key = std::move(key);
        run.tokenId = ids[plan.keys.size()];
        plan.keys.push_back(std::move(run));
    }
    const std::string uri = "pkcs11:token=t";
    // None of the lines checked below carries a time, so the clock value passed here does not
    // affect them.
    const std::string text = PlanText(plan, SystemNow(), uri);
    const char* const expected[] = {
        "Ключ «r»: RSA 2048, CKA_ID 01\r\n",
        "Ключ «p256»: EC 256, CKA_ID 0aff\r\n",
        "Ключ «p384»: EC 384, CKA_ID —\r\n",
        "Ключ «p521»: EC 521, CKA_ID 04\r\n",
        "Ключ «dsa»: DSA 2048, CKA_ID 05\r\n",
        "Ключ «dstu»: ДСТУ 4145 257, CKA_ID 06\r\n",
        "Ключ «other»: невідомий тип ключа, CKA_ID 07\r\n",
    };
    // The token line must come first, and the first key's line must follow it directly.
    EXPECT_TRUE(text.starts_with("Токен: pkcs11:token=t\r\nКлюч «r»")) << text;
    for (const char* line : expected)
        EXPECT_NE(text.find(line), std::string::npos) << line << "--- in ---\n" << text;
    // This plan lists no unused files, so the heading for unused files must be absent.
    EXPECT_EQ(text.find("Не використано"), std::string::npos) << "no unused files, no heading";
}

TEST(FolderErrorText, SaysWhatIsWrongWithTheFolder)
{
    // Only NotGiven omits the path; every other state ends its message with the path after a
    // colon.
    EXPECT_EQ(FolderErrorText(TFolderState::NotGiven, ""), "Вкажіть папку з сертифікатами");
    EXPECT_EQ(FolderErrorText(TFolderState::Missing, "/x"), "Папку з сертифікатами не знайдено: /x");
    EXPECT_EQ(FolderErrorText(TFolderState::NotAFolder, "/x"), "Вказаний шлях не є папкою: /x");
    EXPECT_EQ(FolderErrorText(TFolderState::Unreadable, "/x"), "Не вдається прочитати папку з сертифікатами: /x");
}

}  // namespace
