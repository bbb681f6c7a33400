// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <stdexcept>
#include <string>

#include "p11/Cryptoki.h"

// An error of the token layer: a module call that was refused (Rv() and Function() tell
// which) or a condition of the layer itself (Rv() is CKR_GENERAL_ERROR, Function() empty).
// The texts are details; the program words the message a user sees.
class ETokenError : public std::runtime_error {
public:
    explicit ETokenError(const std::string& what, CK_RV rv = CKR_GENERAL_ERROR, std::string function = {})
        : std::runtime_error(what), FRv(rv), FFunction(std::move(function))
    {
    }
    // A refusal of the module: "<function>: <return value's name>".
    static ETokenError Refused(const char* function, CK_RV rv);

    CK_RV Rv() const { return FRv; }
    const std::string& Function() const { return FFunction; }

private:
    CK_RV FRv;
    std::string FFunction;
};

// The standard CKR_ name of rv, or "0x" and RVToHex(rv).
std::string RVToString(CK_RV rv);
// The low 32 bits of rv as eight upper-case hex digits.
std::string RVToHex(CK_RV rv);
