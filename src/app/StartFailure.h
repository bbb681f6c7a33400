// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <string>

// What stopped the start before any run.
enum class TStartFailureKind {
    PinList,          // /pins cannot be taken, or comes with /p
    Setting,          // a setting cannot be taken as written
    ModuleNotLoaded,  // the module would not load; the person may pick another
    NoToken,          // the module lists no token; in a window the person may pick another
    ModuleRefused,    // the module refused to start
    TokenNotChosen,   // /t names no token or several, or the question which one was cancelled
};

// Why the start failed: the kind, and the text the person reads (for a module that would not
// load, the loader's own words, which the box about the module ends with).
struct TStartFailure {
    TStartFailureKind kind = TStartFailureKind::NoToken;
    std::string text;
};
