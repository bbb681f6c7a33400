// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>

#include "host/Settings.h"

// Where the value that counts was given.
enum class TSettingLayer { None, CommandLine, User, Machine };

// The value that counts and where it was given; where names the setting's place (empty for the
// command line, and for none).
struct TChosenSetting {
    TSettingLayer layer = TSettingLayer::None;
    std::string value;
    std::string where;
};

// The command line's value goes over the user's setting, which goes over the machine's; none
// when none of them gives one.
TChosenSetting ChooseSetting(const std::optional<std::string>& commandLine, const std::optional<TSetting>& user,
                             const std::optional<TSetting>& machine);
