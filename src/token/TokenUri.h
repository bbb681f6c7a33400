// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "token/TokenOps.h"

// A token named by a PKCS#11 URI (RFC 7512), as "pkcs11:token=...;serial=...".

// Whether text is meant as a PKCS#11 URI: it starts with the scheme "pkcs11:" (any case).
[[nodiscard]] bool IsTokenUri(const std::string& text);

// What a URI that cannot name a token did wrong; part is the piece it concerns.
enum class TUriFault {
    None,
    BadEncoding,  // a "%" not followed by two hexadecimal digits, or a character a URI cannot hold
    NoValue,      // an attribute without "="
    Repeated,     // an attribute given twice
    ObjectLevel,  // object, id or type: they name an object, and a run takes the whole token
    NotCompared,  // library-version, slot-manufacturer, a query attribute, or one the RFC does not know
    PinValue,     // pin-value anywhere: the URI holds a PIN, and no part of it may be shown
};

// The token attributes of a URI, decoded; an attribute not given is absent from wanted.
struct TTokenUri {
    std::vector<std::pair<std::string, std::string>> wanted;  // name, value
    TUriFault fault = TUriFault::None;
    std::string part;
};
[[nodiscard]] TTokenUri ParseTokenUri(const std::string& text);
// Whether a URI carries a pin-value attribute, in its path or its query, in any case.
[[nodiscard]] bool HoldsPinValue(std::string_view text);

// The URI that names entry: token, serial, manufacturer and model as far as they are known;
// where the list names the module of each entry, the module's library-manufacturer and
// library-description too.
[[nodiscard]] std::string TokenUriOf(const TTokenEntry& entry);

// Positions of the entries that have every attribute uri wants.
[[nodiscard]] std::vector<int> FindTokensByUri(const std::vector<TTokenEntry>& entries, const TTokenUri& uri);
