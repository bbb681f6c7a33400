// SPDX-License-Identifier: Apache-2.0
#include "p11/ModuleLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

// dlopen's own message names a library of the wrong ELF class.
std::optional<std::string> ModuleArchitectureMismatch(const std::string&)
{
    return std::nullopt;
}

TModuleLoad LoadModule(const std::string& fileName)
{
    TModuleLoad load;
    load.module = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (load.module != nullptr)
        return load;
    const char* text = dlerror();
    load.systemText = text != nullptr ? text : "";
    // A bare name is looked for in the loader's places; only a path names one file to miss.
    struct stat status { };
    if (fileName.find('/') != std::string::npos && stat(fileName.c_str(), &status) != 0) {
        load.systemCode = errno;
        load.fileMissing = errno == ENOENT || errno == ENOTDIR;
    }
    return load;
}

void* ModuleSymbol(void* module, const char* name)
{
    return dlsym(module, name);
}

void UnloadModule(void* module)
{
    dlclose(module);
}
