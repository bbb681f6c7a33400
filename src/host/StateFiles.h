// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "host/HostFileError.h"

// The user's own folder for what the program keeps between runs, one implementation per
// platform: $XDG_STATE_HOME/tokencert (else ~/.local/state/tokencert in the user's home), or
// %LOCALAPPDATA%\tokencert. Empty when no such place is known.
std::string StateFolder();

// A UTF-8 path as the platform's file functions take it.
std::filesystem::path PathOf(const std::string& utf8);

// Why folder cannot be trusted with the copies; none when it can: it does not exist yet (it is
// made for the user alone when first needed), or it is a folder of the user's that nobody else
// may write into.
std::optional<THostFileError> StateFolderFault(const std::string& folder);

// Makes the folder where missing (for the user alone) and checks it as CreateNewFile does.
// Raises THostFileError.
void PrepareStateFolder(const std::string& folder);

// Creates the file name in folder with data, readable by the user alone, never following a
// link at the folder or the name; the folder is made (for the user alone) where missing.
// False when the name is taken. Raises THostFileError otherwise, a folder that cannot be
// trusted (StateFolderFault) included.
bool CreateNewFile(const std::string& folder, const std::string& name, const TBytes& data);

// The names in folder that end with end; none when the folder does not exist. Raises
// THostFileError when the folder cannot be trusted or read.
std::vector<std::string> StateFileNames(const std::string& folder, const std::string& end);

// What the file name in folder holds, read up to limit + 1 bytes (more than limit: the file
// is longer); none when there is no such file. Nothing else at the name is followed or
// waited on: a FIFO, a folder, a link or a file of another user's raises THostFileError.
std::optional<TBytes> ReadStateFile(const std::string& folder, const std::string& name, std::size_t limit);

// Removes the file name from folder, when it is there.
void RemoveStateFile(const std::string& folder, const std::string& name);
