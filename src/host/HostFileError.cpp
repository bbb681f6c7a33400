// SPDX-License-Identifier: Apache-2.0
#include "host/HostFileError.h"

#include <utility>

// what() carries only the enums' numbers, e.g. WriteFile refused by the system with code 13 reads
// "file action 7 failed at <path>: fault 0, code 13".
THostFileError::THostFileError(TFileAction action, std::string path, TFileFault fault, int code)
    : std::runtime_error("file action " + std::to_string(static_cast<int>(action)) + " failed at " + path + ": fault " +
                         std::to_string(static_cast<int>(fault)) + ", code " + std::to_string(code)),
      FAction(action), FPath(std::move(path)), FFault(fault), FCode(code)
{
}

// Every error thrown here has the System fault; the other faults are raised through the
// constructor itself.
void ThrowSystemFileError(TFileAction action, const std::string& path, int code)
{
    throw THostFileError(action, path, TFileFault::System, code);
}
