// SPDX-License-Identifier: Apache-2.0
#include "common/PromptLines.h"

TPromptLines PromptLines(const std::string& prompt)
{
    // The break goes before the opening «; a « at the very start would leave no first line, so the
    // last space is used instead.
    std::size_t second = prompt.find("«");
    if (second == std::string::npos || second == 0)
        second = prompt.find_last_of(' ') + 1;  // 0 when there is no space
    std::size_t firstEnd = second;
    while (firstEnd > 0 && prompt[firstEnd - 1] == ' ')
        --firstEnd;
    // Only spaces before the break, or no break at all, keeps the whole prompt on one line.
    if (firstEnd == 0)
        return {prompt, {}};
    return {prompt.substr(0, firstEnd), prompt.substr(second)};
}
