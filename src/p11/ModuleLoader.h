// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>
#include <string>

// Loading a PKCS#11 module file, one implementation per platform. A module stays loaded
// for the life of the process; it is unloaded only when it turns out unusable right after
// loading.

// Before loading: when the module file is built for a processor of the other bitness, which
// no process of this program can load, the user's message saying which build to install.
[[nodiscard]] std::optional<std::string> ModuleArchitectureMismatch(const std::string& fileName);

// The loaded module, or how the system refused it.
struct TModuleLoad {
    void* module = nullptr;
    bool fileMissing = false;  // no file where the name points
    int systemCode = 0;        // the system's error code; 0 where it gives none
    std::string systemText;    // the loader's own words; empty where it gives none
};
// fileName is not empty.
[[nodiscard]] TModuleLoad LoadModule(const std::string& fileName);
// The address the module exports under name, or null.
[[nodiscard]] void* ModuleSymbol(void* module, const char* name);
void UnloadModule(void* module);
