// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// A request too wide for one line, on two: the request, then the name it asks about in «» (else
// its last word, such as a serial number) on a line of its own. second is empty when the text
// has no place to break.
struct TPromptLines {
    std::string first;
    std::string second;
};
TPromptLines PromptLines(const std::string& prompt);
