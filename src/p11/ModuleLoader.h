// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// Loading a PKCS#11 module file, one implementation per platform. A module stays loaded
// for the life of the process; it is unloaded only when it turns out unusable right after
// loading.

// The loaded module, or null when the file cannot be loaded.
[[nodiscard]] void* LoadModule(const std::string& fileName);
// The address the module exports under name, or null.
[[nodiscard]] void* ModuleSymbol(void* module, const char* name);
void UnloadModule(void* module);
