#pragma once
#include <string>
#include <string_view>
#include <vector>

// Switches are whole parameters, case-sensitive, written with "/" or "-"; name is given in the
// "-" form ("-q"). args[0], the program itself, is never examined.
bool HasSwitch(const std::vector<std::string>& args, std::string_view name);
// The parameter after the first occurrence of name, as given; empty when absent or last.
std::string GetSwitchValue(const std::vector<std::string>& args, std::string_view name);
// Positions of the parameters that follow a switch name (its values, secrets included).
std::vector<std::size_t> SwitchValuePositions(const std::vector<std::string>& args, std::string_view name);

// /?, or the -h, --help and /help that people type out of habit.
bool HelpAsked(const std::vector<std::string>& args);
// /c, or /n, whose plan is text for the console.
bool ConsoleModeAsked(const std::vector<std::string>& args);
// The parameters that are neither a switch of the program nor the value of one, in order.
std::vector<std::string> UnknownParameters(const std::vector<std::string>& args);

// The PKCS#11 module to load: the /m value, or the token vendor's module.
std::string ModuleName(const std::vector<std::string>& args);

// The text shown for /?.
extern const char* const HelpText;
