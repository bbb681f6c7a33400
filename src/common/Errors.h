// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <exception>

// Ends the current handler without any message (a cancelled PIN entry, a refused login).
class ESilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "aborted"; }
};

// The person cancelled the PIN entry: a silent end that a run over every token tells apart.
class EPinEntryCancelled : public ESilentAbort { };
