// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the Windows tests share: checks, the fixtures the runner made, the test module's hooks
// and the two ways of running tokencert (in this process or as its own program).
#include <windows.h>

#include <string>
#include <vector>

#include "p11/Cryptoki.h"

// Records a failure of the current case when ok is false.
void Expect(bool ok, const std::string& what);
void ExpectText(const std::wstring& actual, const std::wstring& expected, const std::string& what);
void ExpectProblemsNone(const std::vector<std::string>& problems);

using TCaseBody = void (*)();
struct TCaseRegistration {
    TCaseRegistration(const char* name, TCaseBody body);
};
#define WIN_TEST(name, body) static const TCaseRegistration registration_##body(name, body)
// Runs every registered case; returns the number that failed.
int RunAllCases();

std::string Utf8(const std::wstring& text);

// The files the runner made with openssl, and the programs under test.
struct TFixtures {
    std::wstring dir;        // a scratch folder holding the fixtures, removed by the runner
    std::wstring tokencert;  // tokencert.exe
    std::wstring module;     // the in-memory PKCS#11 module
    std::string modulus;     // of key A, hex
    std::string ski;         // subject key identifier of the newer certificate, hex
    std::string oldCertHex, newCertHex;
    std::string ecPoint;  // of EC key B, hex
    std::string ecSki;    // subject key identifier of key B's certificate, hex
    std::string ecCertHex;

    std::wstring Path(const wchar_t* name) const { return dir + L"\\" + name; }
    // Writes a token fixture (format: MemTokenState.h) and returns its path.
    std::wstring WriteToken(const std::string& body) const;
};
extern TFixtures fixtures;

// Key A with its older certificate under CKA_ID 01, PIN 1234 with tries tries, PIN length
// limit maxPin.
std::string TokenWithKeyA(int tries = 3, int maxPin = 8);
// The objects of key A's slot after a run wrote nothing, and after it wrote the newer certificate.
std::string KeyAUnchanged();
std::string KeyAWritten();

// The in-memory module as this process has it loaded, shared with tokencert's in-process runs.
namespace memtoken {
void Load(const std::wstring& fixture);
std::string Describe(CK_SLOT_ID slot);
HCURSOR CursorAtCreate();
// The name of the slot's token in the lock namespaces.
std::string LockKey(CK_SLOT_ID slot);
}  // namespace memtoken

// Runs the Win32 front-end in this process with tokencert's parameters; returns its status.
int RunInProcess(const std::vector<std::wstring>& params);

constexpr const wchar_t* MainCaption = L"Запис сертифікатів";
constexpr const wchar_t* PinCaption = L"ПІН-код пристрою";
