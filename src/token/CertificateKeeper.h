// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "common/Bytes.h"

// A certificate as the token held it: enough to store it there again.
struct TKeptCertificate {
    TBytes value;
    TBytes id;
    std::string label;
};

// Where a write keeps a copy of each certificate before it removes it from the token, so
// that no certificate is ever lost.
class TCertificateKeeper {
public:
    virtual ~TCertificateKeeper() = default;
    // Keeps a copy; returns the name the user finds it by. Raises a std::exception whose
    // text says why when it cannot: the certificate then stays on the token.
    virtual std::string Keep(const TKeptCertificate& certificate) = 0;
    // The copy kept under name is of a certificate that could not be put back on the token:
    // a later run on the token puts it back.
    virtual void MarkNotPutBack(const std::string& name, const TKeptCertificate& certificate) = 0;
};
