// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/SettingsPrecedence.h"

namespace {
// User and Machine each carry a value and a where text naming the file and line it came from.
// ChooseSetting must pass that text on unchanged.
const std::optional<TSetting> None;
const std::optional<TSetting> User = TSetting{"/home/me/certs", "/home/me/.config/tokencert.conf, рядок 2"};
const std::optional<TSetting> Machine = TSetting{"/srv/certs", "/etc/tokencert.conf, рядок 1"};

// Each case gives the three layers as inputs, along with the layer, value and where text
// ChooseSetting must return.
struct TPrecedenceCase {
    const char* title;
    std::optional<std::string> commandLine;
    std::optional<TSetting> user;
    std::optional<TSetting> machine;
    TSettingLayer layer;
    std::string value;
    std::string where;
};

TEST(ChooseSetting, TheCommandLineGoesOverTheUserWhoGoesOverTheMachine)
{
    // A command-line value has no where text, so those cases expect an empty one. When nothing is
    // given at all, layer is None and both value and where are empty.
    const TPrecedenceCase cases[] = {
        {"nothing given", std::nullopt, None, None, TSettingLayer::None, "", ""},
        {"the machine's alone", std::nullopt, None, Machine, TSettingLayer::Machine, "/srv/certs",
         "/etc/tokencert.conf, рядок 1"},
        {"the user's alone", std::nullopt, User, None, TSettingLayer::User, "/home/me/certs",
         "/home/me/.config/tokencert.conf, рядок 2"},
        {"the user's over the machine's", std::nullopt, User, Machine, TSettingLayer::User, "/home/me/certs",
         "/home/me/.config/tokencert.conf, рядок 2"},
        {"the command line over both", "/tmp/given", User, Machine, TSettingLayer::CommandLine, "/tmp/given", ""},
        {"the command line over the machine's", "/tmp/given", None, Machine, TSettingLayer::CommandLine, "/tmp/given",
         ""},
        {"the command line alone", "/tmp/given", None, None, TSettingLayer::CommandLine, "/tmp/given", ""},
        // A switch given without a value still counts: it names the empty value, as it was typed.
        {"an empty command-line value over both", "", User, Machine, TSettingLayer::CommandLine, "", ""},
    };
    for (const TPrecedenceCase& c : cases) {
        SCOPED_TRACE(c.title);
        // ChooseSetting takes the first layer present, in the order command line, user, machine.
        const TChosenSetting chosen = ChooseSetting(c.commandLine, c.user, c.machine);
        EXPECT_EQ(chosen.layer, c.layer);
        EXPECT_EQ(chosen.value, c.value);
        EXPECT_EQ(chosen.where, c.where);
    }
}

// Every setting takes the same rule: the warn-days of the user over the machine's.
TEST(ChooseSetting, WarnDaysFollowTheSameRule)
{
    TSettingsLayers settings;
    // With no layer set, the default applies.
    EXPECT_EQ(WarnDaysSetting(settings), DefaultWarnDays);
    settings.machine.warnDays = TSetting{"10", "/etc/tokencert.conf, рядок 1"};
    EXPECT_EQ(WarnDaysSetting(settings), 10);
    settings.user.warnDays = TSetting{"45", "/home/me/.config/tokencert.conf, рядок 1"};
    EXPECT_EQ(WarnDaysSetting(settings), 45);
    // A user value that is not a number raises EBadSetting instead of falling back to the
    // machine's 10. The message carries the user's where text, so the bad line can be found.
    settings.user.warnDays = TSetting{"many", "/home/me/.config/tokencert.conf, рядок 1"};
    try {
        WarnDaysSetting(settings);
        ADD_FAILURE() << "a bad user value hides behind the machine's";
    } catch (const EBadSetting& e) {
        EXPECT_NE(std::string(e.what()).find("/home/me/.config/tokencert.conf, рядок 1"), std::string::npos)
            << e.what();
    }
}
}  // namespace
