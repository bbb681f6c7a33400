// SPDX-License-Identifier: Apache-2.0
#include "p11/ModuleLoader.h"

#include <dlfcn.h>

// dlopen's own message names a library of the wrong ELF class.
std::optional<std::string> ModuleArchitectureMismatch(const std::string&)
{
    return std::nullopt;
}

void* LoadModule(const std::string& fileName)
{
    // dlopen("") would hand back the program itself.
    if (fileName.empty())
        return nullptr;
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* ModuleSymbol(void* module, const char* name)
{
    return dlsym(module, name);
}

void UnloadModule(void* module)
{
    dlclose(module);
}
