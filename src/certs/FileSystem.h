#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The few file-system services the folder scan needs, one implementation per platform.

struct TFolderEntry {
    std::string name;
    std::uint64_t size = 0;
    bool regular = false; // a regular file, or a link to one
};

// Ends every folder name handed to ListFolder.
extern const char kFolderSeparator;

// Calls onEntry for each entry of folder whose name `wanted` accepts, in the order the platform
// lists them; size and kind are looked up only for those. A folder that cannot be listed yields
// nothing.
void ListFolder(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
                const std::function<void(const TFolderEntry&)>& onEntry);
