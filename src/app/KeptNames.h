// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "token/Token.h"

// Passes each certificate on to keeper and notes the names its copies got, for the record of
// the write.
class TKeptNames : public TCertificateKeeper {
public:
    explicit TKeptNames(TCertificateKeeper& keeper) : FKeeper(keeper) { }

    std::string Keep(const TKeptCertificate& certificate) override
    {
        FNames.push_back(FKeeper.Keep(certificate));
        return FNames.back();
    }
    void MarkNotPutBack(const std::string& name, const TKeptCertificate& certificate) override
    {
        FKeeper.MarkNotPutBack(name, certificate);
    }

    const std::vector<std::string>& Names() const { return FNames; }

private:
    TCertificateKeeper& FKeeper;
    std::vector<std::string> FNames;
};
