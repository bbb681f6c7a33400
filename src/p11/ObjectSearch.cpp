// SPDX-License-Identifier: Apache-2.0
#include "p11/ObjectSearch.h"

namespace {
// Handles asked for per C_FindObjects: each call is a round trip to a card.
constexpr CK_ULONG kHandlesPerCall = 256;
}  // namespace

TObjectSearch::TObjectSearch(const CK_FUNCTION_LIST& functions, CK_SESSION_HANDLE session,
                             TPKCS11AttributeTemplate& filter)
    : TPKCS11API(functions), FSession(session)
{
    std::vector<CK_ATTRIBUTE> raw = filter.Raw();
    P11_CHECK(C_FindObjectsInit, FSession, raw.empty() ? nullptr : raw.data(), static_cast<CK_ULONG>(raw.size()));
}

TObjectSearch::~TObjectSearch()
{
    // Its answer changes nothing: the search is over either way.
    if (Functions().C_FindObjectsFinal != nullptr)
        Functions().C_FindObjectsFinal(FSession);
}

std::vector<CK_OBJECT_HANDLE> TObjectSearch::All()
{
    std::vector<CK_OBJECT_HANDLE> handles;
    for (;;) {
        const std::size_t start = handles.size();
        handles.resize(start + kHandlesPerCall);
        CK_ULONG found = 0;
        P11_CHECK(C_FindObjects, FSession, handles.data() + start, kHandlesPerCall, &found);
        handles.resize(start + std::min(found, kHandlesPerCall));
        // A module may hand out fewer than asked before the end; only none means the end.
        if (found == 0)
            return handles;
    }
}
