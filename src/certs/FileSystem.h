#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/Bytes.h"

// The few file-system services the folder scan needs, one implementation per platform.

// Ends every folder name handed to ReadFolderFiles.
extern const char kFolderSeparator;

// What became of listing a folder (NotGiven: there was no folder name to list).
enum class TFolderState { Listed, NotGiven, Missing, NotAFolder, Unreadable };

// Hands onFile the name and whole contents of each regular file of folder (or link to one)
// whose name `wanted` accepts and whose size `sizeWanted` accepts (it sees the name too), in
// the order the platform lists them. Entries of any other kind are never opened. A folder that
// cannot be listed yields nothing but its state.
TFolderState ReadFolderFiles(const std::string& folder, const std::function<bool(std::string_view)>& wanted,
                             const std::function<bool(std::string_view, std::uint64_t)>& sizeWanted,
                             const std::function<void(std::string_view, TBytes&&)>& onFile);
