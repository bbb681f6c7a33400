#pragma once
#include <string>
#include <vector>

#include "certs/FileSystem.h"
#include "common/Bytes.h"

// File contents to DER: the first PEM block of a text file, any other contents unchanged.
TBytes DecodeCertFile(const TBytes& data);
// The whole file, or nothing when it cannot be opened. Only regular files are read.
TBytes ReadFileBytes(const std::string& fileName);

// A certificate found in the folder, with the name of its file.
struct TFolderCertificate {
    std::string fileName;
    TBytes der;
};

// Why a file of certificate name was not taken.
enum class TSkipReason { Size, NotACertificate };

struct TSkippedFile {
    std::string fileName;
    TSkipReason reason;
};

// The folder as the scan found it; NotGiven when the folder text was empty.
struct TFolderScan {
    TFolderState state = TFolderState::NotGiven;
    std::vector<TFolderCertificate> certs;  // in directory order
    std::vector<TSkippedFile> skipped;      // in directory order
};

// Reads the folder's "*.c*" files of 151 to 7999 bytes and keeps those holding a certificate.
TFolderScan ScanCertFolder(const std::string& folder);
// The certificates of ScanCertFolder alone.
std::vector<TBytes> LoadCertificates(const std::string& folder);
