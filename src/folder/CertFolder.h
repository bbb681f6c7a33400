// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "folder/FileSystem.h"
#include "common/Bytes.h"

// The whole file, or nothing when it cannot be opened. Only regular files are read.
TBytes ReadFileBytes(const std::string& fileName);

// A certificate found in the folder, with the name of its file.
struct TFolderCertificate {
    std::string fileName;
    TBytes der;
};

// Why a file of the folder was not taken.
enum class TSkipReason { Extension, NotAFile, Unreadable, Size, NotACertificate, Duplicate };

struct TSkippedFile {
    std::string fileName;
    TSkipReason reason;
    std::string original;  // Duplicate: the file that holds the same certificate
};

// The folder as the scan found it; NotGiven when the folder text was empty.
struct TFolderScan {
    TFolderState state = TFolderState::NotGiven;
    std::vector<TFolderCertificate> certs;  // by file name, each certificate once
    std::vector<TSkippedFile> skipped;      // by file name
};

// Reads the folder's "*.c*", "*.pem" and "*.der" files of 151 to 7999 bytes and keeps those
// holding a certificate, each certificate once; names every other entry with its reason.
TFolderScan ScanCertFolder(const std::string& folder);
