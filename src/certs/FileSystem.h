#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/Bytes.h"

// The few file-system services the folder scan needs, one implementation per platform.

// Ends every folder name handed to ReadFolderFiles.
extern const char kFolderSeparator;

// Hands onFile the whole contents of each regular file of folder (or link to one) whose name
// `wanted` accepts and whose size `sizeWanted` accepts, in the order the platform lists them.
// Entries of any other kind are never opened. A folder that cannot be listed yields nothing.
void ReadFolderFiles(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
                     const std::function<bool(std::uint64_t)>& sizeWanted,
                     const std::function<void(TBytes&&)>& onFile);
