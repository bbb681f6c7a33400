// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Switches are whole parameters, case-sensitive, written with "/" or "-"; name is given in the
// "-" form ("-q"). args[0], the program itself, is never examined.
bool HasSwitch(const std::vector<std::string>& args, std::string_view name);
// The parameter after the last occurrence of switch name, as given; empty when absent or last.
// The value of another switch is never taken for a switch ("/p /f" is a PIN "/f").
std::string GetSwitchValue(const std::vector<std::string>& args, std::string_view name);
// The same, none when the switch is absent: a value that goes over the settings.
std::optional<std::string> GivenSwitchValue(const std::vector<std::string>& args, std::string_view name);
// The same without a copy: a view into args.
std::string_view SwitchValueIn(const std::vector<std::string>& args, std::string_view name);
// Positions of the parameters that follow a switch name (its values, secrets included).
std::vector<std::size_t> SwitchValuePositions(const std::vector<std::string>& args, std::string_view name);

// /?, or the -h, --help and /help that people type out of habit.
bool HelpAsked(const std::vector<std::string>& args);
// --version.
bool VersionAsked(const std::vector<std::string>& args);
// /report: the office report of the records named after it.
bool ReportAsked(const std::vector<std::string>& args);
// /c, /n, whose plan is text for the console, --version, a line for whoever asked, or /report.
bool ConsoleModeAsked(const std::vector<std::string>& args);
// The parameters that are neither a switch of the program nor the value of one, in order.
std::vector<std::string> UnknownParameters(const std::vector<std::string>& args);
// The switches given more than once, each named once as written at its second occurrence
// (never a value, so never a PIN).
std::vector<std::string> RepeatedSwitches(const std::vector<std::string>& args);

// The text shown for /?.
extern const char* const HelpText;
// The line shown for --version.
extern const char* const VersionText;
