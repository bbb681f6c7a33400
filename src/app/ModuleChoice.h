// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "host/Settings.h"

// The token vendor's module, loaded when nothing else names one.
#ifdef _WIN32
constexpr const char* DefaultModule = "Qelt5CryptokiD.dll";
#else
constexpr const char* DefaultModule = "libQelt5CryptokiD.so";
#endif

// The module to load and, in the user's words, where that choice came from.
struct TModuleChoice {
    std::string module;
    std::string origin;
};

// Where p11-kit's proxy module, which reaches every module registered with p11-kit, is
// installed on the usual systems; none on Windows.
std::vector<std::string> P11KitProxyPlaces();

// /m; else the user's setting; else the machine's; else the first of proxyPlaces that exists;
// else DefaultModule.
TModuleChoice ChooseModule(const std::vector<std::string>& args, const TSettingsLayers& settings,
                           const std::vector<std::string>& proxyPlaces);

// A module the user picked in the window.
TModuleChoice PickedModule(const std::string& module);

// The module could not be loaded: which one, why it was tried and what to do, then the
// loader's own detail. canPick: the window offers ModulePickerButton beside OK.
std::string ModuleLoadFailedText(const TModuleChoice& choice, const std::string& detail, bool canPick);

// The module loaded but lists no token: the program's no-token text, then the module and why it
// was tried. For p11-kit's proxy (reached: each module p11-kit started, as "name (file)"), the
// modules it reached and how to register a token's module with p11-kit. canPick as above.
std::string NoTokenListedText(const TModuleChoice& choice, bool proxy, const std::vector<std::string>& reached,
                              bool canPick);

constexpr const char* ModulePickerButton = "Вказати модуль…";
constexpr const char* ModulePickerTitle = "Вкажіть модуль PKCS#11 (бібліотеку токена)";
