// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

// A Windows module built for another processor cannot be loaded, and Windows says only that
// it is not a valid application. The module's PE header names its processor, so the program
// can say which of its builds to install instead.

// The PE header's Machine field of the file read from in, or nothing when in does not hold a
// whole PE header (too short, no "MZ", no "PE\0\0" where the DOS header points).
std::optional<std::uint16_t> PeMachine(std::istream& in);

constexpr std::uint16_t PeMachineX86 = 0x014C;
constexpr std::uint16_t PeMachineX64 = 0x8664;
constexpr std::uint16_t PeMachineArm64 = 0xAA64;

// The Machine field of the program itself.
std::uint16_t ProgramMachine();

// When a module built for moduleMachine cannot be loaded into a program built for
// programMachine because one is 32-bit and the other 64-bit: the user's message naming the
// build of tokencert to install instead. Otherwise nothing.
std::optional<std::string> ArchitectureMismatchText(const std::string& module, std::uint16_t moduleMachine,
                                                    std::uint16_t programMachine);
