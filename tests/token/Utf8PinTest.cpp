// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdlib>

#include "OpenTestToken.h"
#include "common/Pin.h"

namespace {
// Outside Windows the PIN reaches the token as its UTF-8 text, so a Cyrillic PIN that another
// program set from a UTF-8 terminal logs in.
TEST(Utf8Pin, CyrillicPinSetByPkcs11ToolLogsIn)
{
    TSnapshotToken testToken;
    const std::string newPin = "пароль";
    const std::string changePin = "pkcs11-tool --module " + SoftHsmModule + " --login --pin " + TSnapshotToken::Pin +
        " --change-pin --new-pin " + newPin + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(changePin.c_str()), 0);
    TOpenToken open = OpenTestToken();
    const TPin oldPin(TSnapshotToken::Pin), pin(newPin);
    EXPECT_EQ(open.session->Login(CKU_USER, &oldPin), CKR_PIN_INCORRECT);
    EXPECT_EQ(open.session->Login(CKU_USER, &pin), CKR_OK);
}
}  // namespace
