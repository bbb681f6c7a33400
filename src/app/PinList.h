// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "token/Token.h"

class TPin;

// PINs for many tokens (/pins FILE), one line per token: its serial number or its PKCS#11 URI,
// blanks, the PIN. Blank lines and lines starting with "#" are skipped. A PIN goes only to the
// one token its line names.
class TPinList {
public:
    // Reads the file; raises std::runtime_error naming it when it is not a regular file of the
    // user's that only the user can read, or a line cannot be taken (named by its number: a
    // line holds a PIN, and is never shown).
    explicit TPinList(const std::string& path);
    ~TPinList();
    TPinList(const TPinList&) = delete;
    TPinList& operator=(const TPinList&) = delete;

    // The PIN of the token at position of entries; null when no line names it. A URI line that
    // fits several tokens names none of them. Raises when several lines name the token.
    const TPin* PinFor(const std::vector<TTokenEntry>& entries, int position) const;

private:
    struct TLine;
    std::string FPath;
    std::vector<TLine> FLines;
};

// The file's bytes into content: a regular file, opened without following a link and without
// waiting for a writer, that the user owns and no one else may read or write. Raises
// std::runtime_error naming the file and what is wrong with it.
void ReadOwnerOnlyFile(const std::string& path, TPin& content);
