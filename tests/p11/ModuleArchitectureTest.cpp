// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "p11/ModuleArchitecture.h"

namespace {
// A DOS header pointing at offset peOffset, the file padded to that offset, then tail.
std::string Image(std::uint32_t peOffset, const std::string& tail)
{
    // The file is at least 0x40 bytes, a DOS header's size, and is zero-padded up to peOffset.
    // Tail therefore starts at peOffset only when peOffset is 0x40 or more. For example, peOffset
    // 0x80 gives 0x80 bytes with 80 00 00 00 at 0x3C, followed by tail.
    std::string file(std::max<std::size_t>(0x40, peOffset), '\0');
    file[0] = 'M';
    file[1] = 'Z';
    // The offset is stored little-endian at 0x3C, low byte first.
    for (std::size_t i = 0; i < 4; ++i)
        file[0x3C + i] = static_cast<char>(peOffset >> (8 * i) & 0xFF);
    return file + tail;
}

std::string Pe(std::uint16_t machine)
{
    // This builds the signature PE\0\0, then the two-byte machine value with its low byte first,
    // then 18 filler bytes that make up a 20-byte header.
    return std::string("PE\0\0", 4) + static_cast<char>(machine & 0xFF) + static_cast<char>(machine >> 8) +
        std::string(18, '\x01');
}

struct HeaderCase {
    const char* name;
    std::string file;
    std::optional<std::uint16_t> machine;
};

std::vector<HeaderCase> HeaderCases()
{
    const std::string x64 = Image(0x80, Pe(PeMachineX64));
    std::string noMz = x64;
    noMz[0] = 'Z';
    std::string badSignature = x64;
    // 0x82 is the third byte of the signature that starts at 0x80.
    badSignature[0x82] = 'X';
    // With offset 0, the signature would be read from the start of the file, where MZ stands.
    std::string zeroOffset = Image(0, "");
    return {
        {"64-bit module", x64, PeMachineX64},
        {"32-bit module", Image(0xE8, Pe(PeMachineX86)), PeMachineX86},
        {"ARM64 module", Image(0x40, Pe(PeMachineArm64)), PeMachineArm64},
        {"PE header right after the DOS header's offset field", Image(0x40, Pe(PeMachineX86)), PeMachineX86},
        {"empty file", "", std::nullopt},
        {"MZ alone", "MZ", std::nullopt},
        {"DOS header cut before the offset field", Image(0x80, Pe(PeMachineX64)).substr(0, 0x3C), std::nullopt},
        {"DOS header cut inside the offset field", Image(0x80, Pe(PeMachineX64)).substr(0, 0x3E), std::nullopt},
        {"no MZ", noMz, std::nullopt},
        {"text file", std::string(200, 'a'), std::nullopt},
        {"offset past the end", Image(0x80, "").substr(0, 0x40), std::nullopt},
        {"offset at the top of the 32-bit range", Image(0x80, Pe(PeMachineX64)).replace(0x3C, 4, "\xFF\xFF\xFF\xFF"),
         std::nullopt},
        {"offset with the sign bit set", Image(0x80, Pe(PeMachineX64)).replace(0x3C, 4, std::string("\0\0\0\x80", 4)),
         std::nullopt},
        {"signature cut short", Image(0x80, "PE"), std::nullopt},
        {"Machine field cut short", Image(0x80, std::string("PE\0\0\x64", 5)), std::nullopt},
        {"Machine field ends the file", Image(0x80, std::string("PE\0\0\x64\x86", 6)), PeMachineX64},
        {"wrong signature", badSignature, std::nullopt},
        // The offset field of a header pointing at itself reads "MZ": no signature there.
        {"offset pointing at the DOS header", zeroOffset, std::nullopt},
    };
}

// Only a header that is complete through the Machine field counts. A file ending right after
// Machine still yields the value; one byte short of that yields nothing.
TEST(ModuleArchitecture, ReadsTheMachineOfWholeHeadersOnly)
{
    for (const HeaderCase& c : HeaderCases()) {
        std::istringstream in(c.file);
        EXPECT_EQ(PeMachine(in), c.machine) << c.name;
    }
}

TEST(ModuleArchitecture, NamesTheBuildToInstallWhenTheBitnessDiffers)
{
    // The message names the module path, both bitnesses and the build to install. ARM64 counts as
    // 64-bit.
    EXPECT_EQ(ArchitectureMismatchText("C:\\v\\m.dll", PeMachineX86, PeMachineX64),
              "Модуль C:\\v\\m.dll 32-розрядний, а ця програма 64-розрядна: встановіть 32-розрядну версію tokencert");
    EXPECT_EQ(ArchitectureMismatchText("m.dll", PeMachineX64, PeMachineX86),
              "Модуль m.dll 64-розрядний, а ця програма 32-розрядна: встановіть 64-розрядну версію tokencert");
    EXPECT_EQ(ArchitectureMismatchText("m.dll", PeMachineArm64, PeMachineX86),
              "Модуль m.dll 64-розрядний, а ця програма 32-розрядна: встановіть 64-розрядну версію tokencert");
    // Same bitness, or a processor the program is never built for: the loader's own failure.
    EXPECT_EQ(ArchitectureMismatchText("m.dll", PeMachineX64, PeMachineX64), std::nullopt);
    EXPECT_EQ(ArchitectureMismatchText("m.dll", PeMachineX86, PeMachineX86), std::nullopt);
    // Equal bitness gives nothing, and so does a machine value outside the three known ones, such
    // as 0x01C4 or 0.
    EXPECT_EQ(ArchitectureMismatchText("m.dll", 0x01C4, PeMachineX64), std::nullopt);
    EXPECT_EQ(ArchitectureMismatchText("m.dll", 0, PeMachineX86), std::nullopt);
}
}  // namespace
