#pragma once
#include <string>

#include "token/Cryptoki.h"
#include "token/TokenError.h"

// What every binding object shares: the module's entry points, and the return value of the
// last call that went through this object.
class TPKCS11API {
public:
    CK_RV LastRV() const { return FLastRV; }
    // The standard name of LastRV(), or its hexadecimal form.
    std::string LastRVString() const;

protected:
    explicit TPKCS11API(const CK_FUNCTION_LIST& functions) : FFunctions(&functions) {}

    const CK_FUNCTION_LIST& Functions() const { return *FFunctions; }

    // Calls one entry point and keeps its result; raises when the module lacks the entry.
    template <class Fn, class... Args>
    CK_RV Call(Fn CK_FUNCTION_LIST::*entry, const char* name, Args... args)
    {
        Fn fn = FFunctions->*entry;
        if (fn == nullptr)
            throw ETokenError(std::string(name) + " API function not available");
        FLastRV = fn(args...);
        return FLastRV;
    }

private:
    const CK_FUNCTION_LIST* FFunctions;
    CK_RV FLastRV = CKR_OK;
};

// Calls the module's entry point name through TPKCS11API::Call.
#define P11_CALL(name, ...) Call(&CK_FUNCTION_LIST::name, #name, __VA_ARGS__)
