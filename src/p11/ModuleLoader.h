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
// The loaded module, or null when the file cannot be loaded.
[[nodiscard]] void* LoadModule(const std::string& fileName);
// The address the module exports under name, or null.
[[nodiscard]] void* ModuleSymbol(void* module, const char* name);
void UnloadModule(void* module);
