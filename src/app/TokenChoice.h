// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <vector>

#include "token/Token.h"

// The token /t names: by label or serial number, or by a PKCS#11 URI. position is -1 when it
// names none or several; error then says why.
struct TTokenPick {
    int position = -1;
    std::string error;
};
[[nodiscard]] TTokenPick PickToken(const std::vector<TTokenEntry>& entries, const std::string& wanted);

// "/t *": every token present, one after another. A token labelled "*" cannot be named so.
[[nodiscard]] bool NamesEveryToken(const std::string& wanted);
