// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <optional>

#include "host/HostFileError.h"

// POSIX only: why the folder open as dir is not the user's own: System (its facts cannot be
// read; errno says why), OtherOwner or OpenToOthers; none when it belongs to the user and
// nobody else may write into it.
std::optional<TFileFault> PrivateFolderFault(int dir);
