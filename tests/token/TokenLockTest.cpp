// SPDX-License-Identifier: Apache-2.0
// The lock per token, taken on real SoftHSM2 tokens through the fault module.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <string_view>

#include "OpenTestToken.h"
#include "token/TokenLock.h"
#include "token/TokenFieldText.h"
#include "token/TokenLockKey.h"
#include "token/TokenOps.h"

namespace {
// Two tokens of the same make and label in one SoftHSM2 folder, whose serial numbers the
// module reports as blanks.
struct TTwoBlankTokens {
    TTwoBlankTokens()
    {
        Shell("softhsm2-util --init-token --free --label tokencert --pin 1234 --so-pin 5678 >/dev/null");
        setenv("P11FAULT", "blankserial", 1);
        for (const TTokenEntry& entry : LoadTokenList(lib, FaultModule))
            slots.push_back(entry.slotIndex);
    }

    std::unique_ptr<TPKCS11Token> Token(std::size_t which)
    {
        return lib->GetSlotByArrayIdx(slots.at(which)).GetToken();
    }

    TTestToken first;
    std::unique_ptr<TPKCS11Library> lib;
    std::vector<int> slots;
};
}  // namespace

TEST(TokenLock, TokensWhoseSerialNumbersReadBlankAreLockedApart)
{
    TTwoBlankTokens tokens;
    ASSERT_EQ(tokens.slots.size(), 2u);
    auto first = tokens.Token(0), second = tokens.Token(1), firstAgain = tokens.Token(0);
    const TTokenLocking firstLock = LockToken(*first);
    ASSERT_EQ(firstLock.outcome, TTokenLockOutcome::Held);
    EXPECT_EQ(LockToken(*second).outcome, TTokenLockOutcome::Held) << "the other token is free";
    EXPECT_EQ(LockToken(*firstAgain).outcome, TTokenLockOutcome::Busy) << "the same token is still held";
}

TEST(TokenLockKey, SlotAndLabelTellApartOnlyTokensWithoutASerialNumber)
{
    const auto info = [](const char* serial, const char* label) {
        CK_TOKEN_INFO made{};
        std::memset(&made, ' ', sizeof made);
        std::memcpy(made.serialNumber, serial, std::strlen(serial));
        std::memcpy(made.label, label, std::strlen(label));
        return made;
    };
    const CK_TOKEN_INFO blank = info("", "card"), blankOtherLabel = info("", "other"), numbered = info("0123", "card");
    CK_TOKEN_INFO nulSerial = blank;
    std::memset(nulSerial.serialNumber, 0, sizeof nulSerial.serialNumber);

    EXPECT_NE(TokenLockKey(blank, 1), TokenLockKey(blank, 2));
    EXPECT_NE(TokenLockKey(blank, 1), TokenLockKey(blankOtherLabel, 1));
    EXPECT_NE(TokenLockKey(nulSerial, 1), TokenLockKey(nulSerial, 2));
    // A card moved to another reader, or relabelled, is the same token.
    EXPECT_EQ(TokenLockKey(numbered, 1), TokenLockKey(info("0123", "other"), 2));
}

TEST(TokenLockKey, APaddedSerialNumberNamesTheTokenAsThePlainOneDoes)
{
    const auto withSerial = [](std::string_view serial) {
        CK_TOKEN_INFO made{};
        std::memset(&made, ' ', sizeof made);
        std::memcpy(made.serialNumber, serial.data(), serial.size());
        return made;
    };
    const CK_TOKEN_INFO plain = withSerial("0A1B");
    // A token padded with blanks keeps the name it had when the raw fields were named: a run of an
    // earlier version on the same token takes the same lock.
    std::string blanks;
    for (int i = 0; i < 32 + 16; ++i)
        blanks += "20";
    std::string serialBlanks;
    for (int i = 0; i < 12; ++i)
        serialBlanks += "20";
    EXPECT_EQ(TokenLockKey(plain, 1), "tokencert-" + blanks + "30413142" + serialBlanks);
    const struct {
        const char* name;
        std::string_view serial;
    } paddings[] = {
        {"NULs after", std::string_view("0A1B\0\0\0\0\0\0\0\0\0\0\0\0", 16)},
        {"blanks and a tab in front", "\t  0A1B"},
        {"NULs and blanks mixed", std::string_view("0A1B \0 \0", 8)},
    };
    for (const auto& padding : paddings) {
        SCOPED_TRACE(padding.name);
        const CK_TOKEN_INFO padded = withSerial(padding.serial);
        EXPECT_EQ(SerialText(padded), "0A1B");
        EXPECT_EQ(TokenLockKey(padded, 7), TokenLockKey(plain, 1));
    }
    // Blanks, NULs and control characters alone are no serial number: the slot tells tokens apart.
    const CK_TOKEN_INFO controls = withSerial(std::string_view("\t\0 \r", 4));
    EXPECT_EQ(SerialText(controls), "");
    EXPECT_NE(TokenLockKey(controls, 1), TokenLockKey(controls, 2));
}
