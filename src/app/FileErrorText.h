// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <exception>
#include <string>

#include "host/HostFileError.h"

// What failed with a file or folder of the machine, in the words the user reads: what was
// being done, the path and why.
std::string FileErrorText(const THostFileError& error);

// The words of any error a run shows as it stands: a file of the machine's in FileErrorText's,
// any other its own text.
std::string ErrorText(const std::exception& error);
