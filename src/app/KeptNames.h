// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "token/Token.h"

// Passes each certificate on to keeper and notes the names its copies got, for the record of
// the write.
class TKeptNames : public TCertificateKeeper {
public:
    explicit TKeptNames(TCertificateKeeper& keeper) : keeper(keeper) {}

    std::string Keep(const TKeptCertificate& certificate) override
    {
        names.push_back(keeper.Keep(certificate));
        return names.back();
    }
    void MarkNotPutBack(const std::string& name, const TKeptCertificate& certificate) override
    {
        keeper.MarkNotPutBack(name, certificate);
    }

    const std::vector<std::string>& Names() const { return names; }

private:
    TCertificateKeeper& keeper;
    std::vector<std::string> names;
};
