// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

#include "p11/Cryptoki.h"
#include "p11/TokenError.h"

// What every binding object shares: the module's entry points, and the one place where the
// module's answers are checked.
class TPKCS11API {
protected:
    explicit TPKCS11API(const CK_FUNCTION_LIST& functions) : FFunctions(&functions) { }

    const CK_FUNCTION_LIST& Functions() const { return *FFunctions; }

    // Calls one entry point and returns its answer; raises when the module lacks the entry.
    template <class Fn, class... Args>
    CK_RV Call(Fn CK_FUNCTION_LIST::*entry, const char* name, Args... args) const
    {
        Fn fn = FFunctions->*entry;
        if (fn == nullptr)
            throw ETokenError(std::string(name) + " API function not available", CKR_FUNCTION_NOT_SUPPORTED, name);
        return fn(args...);
    }

    // Calls one entry point and raises its refusal as an ETokenError.
    template <class Fn, class... Args>
    void Check(Fn CK_FUNCTION_LIST::*entry, const char* name, Args... args) const
    {
        if (const CK_RV rv = Call(entry, name, args...); rv != CKR_OK)
            throw ETokenError::Refused(name, rv);
    }

private:
    const CK_FUNCTION_LIST* FFunctions;
};

// Calls the module's entry point name through TPKCS11API::Call or Check.
#define P11_CALL(name, ...) Call(&CK_FUNCTION_LIST::name, #name, __VA_ARGS__)
#define P11_CHECK(name, ...) Check(&CK_FUNCTION_LIST::name, #name, __VA_ARGS__)
