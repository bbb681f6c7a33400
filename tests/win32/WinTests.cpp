// SPDX-License-Identifier: Apache-2.0
// The Windows tests: wintests.exe <fixture folder> <tokencert.exe> <PKCS#11 test module>.
// Prints one line per case and a closing "N passed, N failed"; the exit status is 0 when
// nothing failed.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "WinTestSupport.h"
#include "common/Bytes.h"

namespace {
std::string ReadBytes(const wchar_t* name)
{
    std::ifstream in(fixtures.Path(name).c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A one-line text file without its line end.
std::string ReadText(const wchar_t* name)
{
    std::string text = ReadBytes(name);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string ReadHex(const wchar_t* name)
{
    const std::string bytes = ReadBytes(name);
    return HexDigits(TBytes(bytes.begin(), bytes.end()), true);
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: wintests <fixture folder> <tokencert.exe> <PKCS#11 test module>\n");
        return 2;
    }
    fixtures.dir = argv[1];
    fixtures.tokencert = argv[2];
    fixtures.module = argv[3];
    fixtures.modulus = ReadText(L"a.modulus");
    fixtures.ski = ReadText(L"a-new.ski");
    fixtures.oldCertHex = ReadHex(L"a-old.der");
    fixtures.newCertHex = ReadHex(L"a-new.der");
    fixtures.ecPoint = ReadText(L"b.point");
    fixtures.ecSki = ReadText(L"b-new.ski");
    fixtures.ecCertHex = ReadHex(L"b-new.der");
    if (fixtures.modulus.empty() || fixtures.ski.empty() || fixtures.newCertHex.empty() || fixtures.ecPoint.empty() ||
        fixtures.ecSki.empty()) {
        std::fprintf(stderr, "fixtures missing in the folder given\n");
        return 2;
    }
    return RunAllCases() == 0 ? 0 : 1;
}
