// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "p11/Pkcs11Library.h"

// A started module and how people know it: the name of its registration with p11-kit (for a
// module named directly, its file's name), its file, and what it tells of itself (C_GetInfo),
// read once as it starts.
struct TStartedModule {
    std::unique_ptr<TPKCS11Library> library;
    std::string name;
    std::string file;
    std::optional<CK_INFO> info;
};

// Whether fileName is p11-kit's proxy module, which reaches every module registered with p11-kit.
[[nodiscard]] bool IsP11KitProxy(const std::string& fileName);

// Starts the module fileName. p11-kit's proxy starts as the modules registered with p11-kit,
// each on its own, so that a token seen through two of them can be told apart; the list is
// then empty when p11-kit reached none. Raises TModuleStartError when the module, or p11-kit,
// cannot be started.
[[nodiscard]] std::vector<TStartedModule> StartModules(const std::string& fileName);
