#pragma once
#include <string>
#include <vector>

#include "common/Bytes.h"

// File contents to DER: the first PEM block of a text file, any other contents unchanged.
TBytes DecodeCertFile(const TBytes& data);
// The whole file, or nothing when it cannot be opened. Only regular files are read.
TBytes ReadFileBytes(const std::string& fileName);
// The certificates of a folder's "*.c*" files of 151 to 7999 bytes, in directory order.
std::vector<TBytes> LoadCertificates(const std::string& folder);
