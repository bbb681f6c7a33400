/*
 * Wraps dlopen, dlsym and dlclose. RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL
 * keeps them from later-loaded libraries.
 */
#include "token/ModuleLoader.h"

#include <dlfcn.h>

void* LoadModule(const std::string& fileName)
{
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
