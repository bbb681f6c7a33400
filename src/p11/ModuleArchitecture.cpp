// SPDX-License-Identifier: Apache-2.0
#include "p11/ModuleArchitecture.h"

#include <array>

namespace {
constexpr std::streamoff DosHeaderSize = 0x40;
// Where the DOS header keeps the offset of the PE signature.
constexpr std::streamoff PeOffsetField = 0x3C;

std::uint32_t LittleEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Reads count bytes at offset into bytes; false when the file ends before.
bool ReadAt(std::istream& in, std::streamoff offset, unsigned char* bytes, std::streamsize count)
{
    in.clear();
    if (!in.seekg(offset))
        return false;
    in.read(reinterpret_cast<char*>(bytes), count);
    return in.gcount() == count;
}

// 32 or 64 for the processors a Windows program is built for; 0 for any other.
int Bits(std::uint16_t machine)
{
    switch (machine) {
    case PeMachineX86: return 32;
    case PeMachineX64:
    case PeMachineArm64: return 64;
    default: return 0;
    }
}
}  // namespace

std::optional<std::uint16_t> PeMachine(std::istream& in)
{
    std::array<unsigned char, DosHeaderSize> dos{};
    if (!ReadAt(in, 0, dos.data(), dos.size()) || dos[0] != 'M' || dos[1] != 'Z')
        return std::nullopt;
    // The offset is unsigned 32-bit: any value is a place to look, past the end or not.
    const std::uint32_t peOffset = LittleEndian(dos.data() + PeOffsetField, 4);
    // The signature and the Machine field after it.
    std::array<unsigned char, 6> pe{};
    if (!ReadAt(in, static_cast<std::streamoff>(peOffset), pe.data(), pe.size()) || pe[0] != 'P' || pe[1] != 'E' ||
        pe[2] != 0 || pe[3] != 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(LittleEndian(pe.data() + 4, 2));
}

std::uint16_t ProgramMachine()
{
#if defined(__x86_64__) || defined(_M_X64)
    return PeMachineX64;
#elif defined(__aarch64__) || defined(_M_ARM64)
    return PeMachineArm64;
#elif defined(__i386__) || defined(_M_IX86)
    return PeMachineX86;
#else
    return 0;
#endif
}

std::optional<std::string> ArchitectureMismatchText(const std::string& module, std::uint16_t moduleMachine,
                                                    std::uint16_t programMachine)
{
    const int moduleBits = Bits(moduleMachine);
    const int programBits = Bits(programMachine);
    if (moduleBits == 0 || programBits == 0 || moduleBits == programBits)
        return std::nullopt;
    const std::string bits = std::to_string(moduleBits);
    return "Модуль " + module + " " + bits + "-розрядний, а ця програма " + std::to_string(programBits) +
        "-розрядна: встановіть " + bits + "-розрядну версію tokencert";
}
