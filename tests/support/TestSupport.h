// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Bytes.h"

// Plumbing shared by the test suites: temporary folders, files, shell commands and the
// throw-away SoftHSM2 tokens.

// A folder made for one test and removed with it.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return FPath; }
    // The path of name inside the folder.
    std::filesystem::path File(const std::string& name) const { return std::filesystem::path(FPath) / name; }

private:
    std::string FPath;
};

// Runs a shell command line and returns its standard output; raises when it does not exit 0.
std::string Shell(const std::string& commandLine);
// Runs a shell command line and returns its standard output, however it ended.
std::string Capture(const std::string& commandLine);
// Quotes text as one shell word.
std::string Quoted(const std::string& text);
// The whole file; raises when it cannot be read, so that a missing fixture fails its test.
TBytes ReadFile(const std::filesystem::path& fileName);
std::string ReadText(const std::filesystem::path& fileName);
void WriteFile(const std::filesystem::path& fileName, const TBytes& data);
TBytes FromHex(const std::string& hex);

// The command line running the test-token script on the token folder tokenDir; args are shell words.
std::string TokenCommand(const std::string& command, const std::string& tokenDir, const std::string& args = "");
// "<class> <id-hex> <label>" per object of the token in tokenDir, sorted, as pkcs11-tool reads them.
std::vector<std::string> TokenObjects(const std::string& tokenDir);
// CKA_VALUE of the certificate with CKA_ID idHex as pkcs11-tool reads it, by way of the file
// readBack; none when the token holds no such certificate.
std::optional<TBytes> TokenCertValue(const std::string& tokenDir, const std::string& idHex,
                                     const std::string& readBack);
// Initialises the free slot beside the token SOFTHSM2_CONF points to (PIN 1234) under label.
void AddSecondToken(const std::string& label);
// Label, serial number and slot description of each initialised token, as pkcs11-tool lists
// them, in slot order (which SoftHSM2 does not keep from one token folder to the next).
struct TListedToken {
    std::string label, serial, slot;
};
std::vector<TListedToken> TokensListed();
// What RunOnOwnDisk's child ends with when it cannot have a private mount namespace (which
// needs root): the test is skipped then.
constexpr int NoOwnDisk = 2;
// Runs body in a child process on a small file system of its own, a tmpfs of size (as mount
// takes it: "64k") at folder in a private mount namespace; returns the child's exit status,
// body's value or NoOwnDisk, and -1 for a child that did not exit.
int RunOnOwnDisk(const std::string& folder, const std::string& size, const std::function<int()>& body);
// Finalises SoftHSM2 if this process loaded it: it reads its configuration when initialised,
// so the next test's C_Initialize then finds that test's token.
void FinalizeSoftHsm();
