// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

// The modules registered with p11-kit, as p11-kit itself loads and starts them. Kept apart
// from the rest of the binding: p11-kit's header declares the Cryptoki types once more.

// A module p11-kit has started: its registration's name, its file and its function list (a
// CK_FUNCTION_LIST), which stays valid for the life of the process.
struct TP11KitEntry {
    std::string name;
    std::string file;
    const void* functions = nullptr;
};

// The started modules; a module that would not start is left out by p11-kit. Empty with error
// set to p11-kit's words when p11-kit could not read its configuration or start a module it
// must not go without.
struct TP11KitStart {
    std::vector<TP11KitEntry> modules;
    std::string error;
};
[[nodiscard]] TP11KitStart StartP11KitRegistry();
