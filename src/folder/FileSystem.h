// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Bytes.h"

// The few file-system services the folder scan needs, one implementation per platform.

// Ends every folder name handed to ReadFolderFiles.
extern const char kFolderSeparator;

// What became of listing a folder (NotGiven: there was no folder name to list).
enum class TFolderState { Listed, NotGiven, Missing, NotAFolder, Unreadable };

// Why an entry of the folder was not read.
enum class TEntryRefusal { NotAFile, Unopened };

// What a listing tells its reader, entry by entry in the order the platform lists them ("." and
// ".." aside).
class TFolderReader {
public:
    // Whether to open the regular file (or link to one) of this name.
    virtual bool Wanted(std::string_view name) = 0;
    // Whether to read a wanted file of this size, as found when it was opened.
    virtual bool SizeWanted(std::string_view name, std::uint64_t size) = 0;
    virtual void OnFile(std::string_view name, TBytes&& contents) = 0;
    // An entry that is no regular file (nor a link to one), or a wanted file that cannot be read.
    virtual void OnRefused(std::string_view name, TEntryRefusal refusal) = 0;

protected:
    ~TFolderReader() = default;
};

// Lists folder, opening only the entries the reader wants. Entries of any other kind than a
// regular file are never opened. A folder that cannot be listed yields nothing but its state.
TFolderState ReadFolderFiles(const std::string& folder, TFolderReader& reader);
