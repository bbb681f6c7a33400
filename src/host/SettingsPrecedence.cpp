// SPDX-License-Identifier: Apache-2.0
#include "host/SettingsPrecedence.h"

// The first one present of command line, user and machine wins. A command-line value carries no
// place. When none is present, layer stays None and both strings are empty.
TChosenSetting ChooseSetting(const std::optional<std::string>& commandLine, const std::optional<TSetting>& user,
                             const std::optional<TSetting>& machine)
{
    if (commandLine)
        return {TSettingLayer::CommandLine, *commandLine, {}};
    if (user)
        return {TSettingLayer::User, user->value, user->where};
    if (machine)
        return {TSettingLayer::Machine, machine->value, machine->where};
    return {};
}
