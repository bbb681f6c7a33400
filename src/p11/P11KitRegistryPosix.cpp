// SPDX-License-Identifier: Apache-2.0
#include "p11/P11KitRegistry.h"

#include <p11-kit/p11-kit.h>

#include <cstdlib>

namespace {
std::string Taken(char* text)
{
    std::string copy = text != nullptr ? text : "";
    std::free(text);
    return copy;
}
}  // namespace

// The modules are never finalised: the process keeps them as it keeps any module it started.
TP11KitStart StartP11KitRegistry()
{
    CK_FUNCTION_LIST** modules = p11_kit_modules_load_and_initialize(0);
    if (modules == nullptr) {
        const char* message = p11_kit_message();
        return {{}, message != nullptr ? message : "p11-kit"};
    }
    TP11KitStart start;
    for (CK_FUNCTION_LIST** module = modules; *module != nullptr; ++module)
        start.modules.push_back(
            {Taken(p11_kit_module_get_name(*module)), Taken(p11_kit_module_get_filename(*module)), *module});
    std::free(modules);
    return start;
}
