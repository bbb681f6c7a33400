// SPDX-License-Identifier: Apache-2.0
#include "app/TokenChoice.h"

#include "app/RunText.h"

TTokenPick PickToken(const std::vector<TTokenEntry>& entries, const std::string& wanted)
{
    std::vector<int> positions;
    // Only a URI goes through the URI search, and a malformed one stops the choice before any
    // search.
    if (IsTokenUri(wanted)) {
        const TTokenUri uri = ParseTokenUri(wanted);
        if (uri.fault != TUriFault::None)
            return {-1, TokenUriFaultText(wanted, uri)};
        positions = FindTokensByUri(entries, uri);
    } else {
        positions = FindTokens(entries, wanted);
    }
    // Exactly one match gives its position. No match lists every token present, and several
    // matches list only those that matched.
    if (positions.size() == 1)
        return {positions.front(), {}};
    if (positions.empty())
        return {-1, TokenNotFoundText(wanted, entries)};
    std::vector<TTokenEntry> matching;
    for (int position : positions)
        matching.push_back(entries[static_cast<std::size_t>(position)]);
    return {-1, TokenAmbiguousText(wanted, matching)};
}

bool NamesEveryToken(const std::string& wanted)
{
    // Only the exact text "*" means every token.
    return wanted == "*";
}
