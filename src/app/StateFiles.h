// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <filesystem>
#include <string>

#include "common/Bytes.h"

// The user's own folder for what the program keeps between runs, one implementation per
// platform: $XDG_STATE_HOME/tokencert (else ~/.local/state/tokencert), or
// %LOCALAPPDATA%\tokencert. Empty when the environment names no such place.
std::string StateFolder();

// A UTF-8 path as the platform's file functions take it.
std::filesystem::path PathOf(const std::string& utf8);

// Makes the folder where missing (for the user alone) and checks it as CreateNewFile does.
// Raises std::runtime_error with a Ukrainian text naming it.
void PrepareStateFolder(const std::string& folder);

// Creates the file name in folder with data, readable by the user alone, never following a
// link at the folder or the name; the folder is made (for the user alone) where missing.
// False when the name is taken. Raises std::runtime_error with a Ukrainian text otherwise.
bool CreateNewFile(const std::string& folder, const std::string& name, const TBytes& data);
