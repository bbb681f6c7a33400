// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <vector>

#include "p11/Pkcs11Api.h"
#include "p11/Pkcs11Attribute.h"

// One object search of a session; C_FindObjectsFinal runs however the search is left, so
// that the session can start the next one.
class TObjectSearch : public TPKCS11API {
public:
    TObjectSearch(const CK_FUNCTION_LIST& functions, CK_SESSION_HANDLE session, TPKCS11AttributeTemplate& filter);
    ~TObjectSearch();
    TObjectSearch(const TObjectSearch&) = delete;
    TObjectSearch& operator=(const TObjectSearch&) = delete;

    // Every handle the search finds, in the module's order.
    std::vector<CK_OBJECT_HANDLE> All();

private:
    CK_SESSION_HANDLE FSession;
};
