// SPDX-License-Identifier: Apache-2.0
#include "p11/ModuleSet.h"

#include <filesystem>

#include "p11/ModuleStartError.h"
#include "p11/P11KitRegistry.h"

namespace {
// The name after the last folder separator: the text is the person's, in UTF-8, which a path
// of the system's code page would misread on Windows.
std::string FileNameOf(const std::string& fileName)
{
    return fileName.substr(fileName.find_last_of("/\\") + 1);
}

TStartedModule Started(std::unique_ptr<TPKCS11Library> library, std::string name, std::string file)
{
    TStartedModule module{std::move(library), std::move(name), std::move(file), std::nullopt};
    CK_INFO info{};
    if (module.library->GetInfo(info))
        module.info = info;
    return module;
}
}  // namespace

bool IsP11KitProxy(const std::string& fileName)
{
    return FileNameOf(fileName) == "p11-kit-proxy.so";
}

std::vector<TStartedModule> StartModules(const std::string& fileName)
{
    std::vector<TStartedModule> modules;
    std::error_code ec;
    // A proxy that is not there fails as any module that is not there does.
    if (!IsP11KitProxy(fileName) || !std::filesystem::is_regular_file(fileName, ec)) {
        modules.push_back(Started(std::make_unique<TPKCS11Library>(fileName), FileNameOf(fileName), fileName));
        return modules;
    }
    TP11KitStart registry = StartP11KitRegistry();
    if (!registry.error.empty())
        throw TModuleStartError(TModuleStartCause::NotLoaded, fileName, registry.error);
    for (TP11KitEntry& entry : registry.modules)
        modules.push_back(
            Started(std::make_unique<TPKCS11Library>(*static_cast<const CK_FUNCTION_LIST*>(entry.functions)),
                    std::move(entry.name), std::move(entry.file)));
    return modules;
}
