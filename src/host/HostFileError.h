// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <stdexcept>
#include <string>

// What the program was doing with a file or folder of the machine when it failed.
enum class TFileAction {
    FindStateFolder,  // the place for the saved copies: no home is known
    CreateFolder,
    OpenFolder,
    CloseFolderToOthers,
    ListFolder,
    MakeFile,    // a new file of the state folder
    CreateMark,  // a mark beside a saved copy
    WriteFile,
    OpenFile,
    ReadFile,
    OpenForAppend,  // a record
    Append,
    ReadSettings,
    RememberModule,  // in the user's settings file
    RememberModuleInRegistry,
};

// Why it failed.
enum class TFileFault {
    System,        // the system refused: code says why
    NotAFile,      // a folder, a FIFO, a device or a link stands at the path
    OtherOwner,    // it belongs to another user
    OpenToOthers,  // other users may write into the folder
    Link,          // a link stands at the path and is not followed (code: the system's
                   // refusal, where it told)
    Exists,        // the name is taken
    PartWritten,   // the system took only part of what was written
    NoPlace,       // no path is known: path is empty
};

// A file or folder of the machine that failed: what was being done, at which path, and why
// (for System, the system's code: errno, or GetLastError on Windows). The words are the
// program's texts' to make; what() is a technical line for logs.
class THostFileError : public std::runtime_error {
public:
    THostFileError(TFileAction action, std::string path, TFileFault fault, int code = 0);

    TFileAction Action() const { return FAction; }
    const std::string& Path() const { return FPath; }
    TFileFault Fault() const { return FFault; }
    int Code() const { return FCode; }

private:
    TFileAction FAction;
    std::string FPath;
    TFileFault FFault;
    int FCode;
};

// The system refused action at path with code.
[[noreturn]] void ThrowSystemFileError(TFileAction action, const std::string& path, int code);
