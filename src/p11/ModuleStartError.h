// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>
#include <utility>

#include "p11/TokenError.h"

// Why a module could not be started.
enum class TModuleStartCause {
    FileMissing,        // no file where the name points
    NotLoaded,          // the system's loader refused the file: no library, another processor, a
                        // library it needs is missing, or a bare name found nowhere the loader looks
    WrongArchitecture,  // built for a processor of the other bitness, which this program cannot load
    NotAModule,         // loaded, but without the entry points every run needs
    InitializeRefused,  // C_Initialize refused; Rv() tells how
};

// The one failure of starting a module: loading the file, reading its entry points and
// C_Initialize. what() is the detail shown under the program's own message.
class TModuleStartError : public ETokenError {
public:
    TModuleStartError(TModuleStartCause cause, std::string path, const std::string& what, CK_RV rv = CKR_GENERAL_ERROR,
                      int systemCode = 0, std::string systemText = {})
        : ETokenError(what, rv, cause == TModuleStartCause::InitializeRefused ? "C_Initialize" : ""), FCause(cause),
          FPath(std::move(path)), FSystemCode(systemCode), FSystemText(std::move(systemText))
    {
    }

    TModuleStartCause Cause() const { return FCause; }
    // The module's name as it was given.
    const std::string& Path() const { return FPath; }
    // The system's error code and its loader's own words, where it gave them; 0 and empty otherwise.
    int SystemCode() const { return FSystemCode; }
    const std::string& SystemText() const { return FSystemText; }

private:
    TModuleStartCause FCause;
    std::string FPath;
    int FSystemCode;
    std::string FSystemText;
};
