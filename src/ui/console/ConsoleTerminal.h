// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <memory>

// Whether fd is a terminal (a console on Windows).
bool IsTerminal(int fd);
// Waits until fd has a key to read; false when a stop was requested first (a signal that came
// just before the read began would otherwise leave the prompt waiting).
bool WaitForKey(int fd);

// Echo, line editing and the interrupt key off on the terminal of fd while a PIN is typed;
// the terminal is put back as it was when the object goes.
class TRawTerminal {
public:
    explicit TRawTerminal(int fd);
    ~TRawTerminal();
    TRawTerminal(const TRawTerminal&) = delete;
    TRawTerminal& operator=(const TRawTerminal&) = delete;

private:
    struct TSaved;
    std::unique_ptr<TSaved> FSaved;
};
