// SPDX-License-Identifier: Apache-2.0
#include "p11/ModuleLoader.h"

#include <dlfcn.h>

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
