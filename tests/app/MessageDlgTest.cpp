// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "app/MessageDlg.h"
#include "app/View.h"

namespace {
// Each case pairs a dialog type and a button set with the MessageBoxFlags value expected for them.
struct FlagsCase {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    unsigned flags;
};

class MessageBoxFlagsTest : public ::testing::TestWithParam<FlagsCase> { };

TEST_P(MessageBoxFlagsTest, CombinesButtonAndIconFlags)
{
    EXPECT_EQ(MessageBoxFlags(GetParam().type, GetParam().buttons), GetParam().flags);
}

// Among these cases only error and warning add an icon flag; OK with Cancel gives OkCancel, Yes
// with No gives YesNo, OK without Cancel gives Ok, and mbNo alone or no buttons fall back to
// OkCancel.
INSTANTIATE_TEST_SUITE_P(
    MessageDlgE, MessageBoxFlagsTest,
    ::testing::Values(FlagsCase{mtError, mbOK, MbOk | MbIconError}, FlagsCase{mtInformation, mbOK, MbOk},
                      FlagsCase{mtWarning, mbOK, MbOk | MbIconWarning},
                      FlagsCase{mtInformation, mbOK | mbCancel, MbOkCancel},
                      FlagsCase{mtConfirmation, mbYes | mbNo, MbYesNo}, FlagsCase{mtCustom, mbYes | mbOK, MbOk},
                      FlagsCase{mtError, mbYes | mbOK | mbCancel, MbOkCancel | MbIconError},
                      FlagsCase{mtInformation, mbNo, MbOkCancel}, FlagsCase{mtInformation, 0, MbOkCancel}));
}  // namespace
