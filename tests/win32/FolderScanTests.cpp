// SPDX-License-Identifier: Apache-2.0
// The folder scan on Windows: its name and attribute rules, "\\" as separator and folder names
// outside the ANSI code page.
#include <fstream>
#include <iterator>
#include <map>

#include "WinTestSupport.h"

#include "folder/CertFolder.h"
#include "common/WideText.h"

namespace {
// A file name to create in the scanned folder and the attributes to set on it once it has been
// copied.
struct TFile {
    const wchar_t* name;
    DWORD attributes;
};

// Every file is a copy of the same certificate, so the scan keeps exactly one and names every
// other certificate-named file as its duplicate.
void ScanHonoursPatternAndAttributes()
{
    // A Cyrillic folder name, so that the path cannot pass through the ANSI code page unchanged.
    const std::wstring folder = fixtures.Path(L"Сканування");
    CreateDirectoryW(folder.c_str(), nullptr);
    const TFile files[] = {
        {L"plain.cer", FILE_ATTRIBUTE_NORMAL},
        {L"hidden.cer", FILE_ATTRIBUTE_HIDDEN},
        {L"readonly.crt", FILE_ATTRIBUTE_READONLY},
        {L"system.cert", FILE_ATTRIBUTE_SYSTEM},
        {L"UPPER.CER", FILE_ATTRIBUTE_ARCHIVE},
        {L"short.c", FILE_ATTRIBUTE_NORMAL},
        {L"Сертифікат.cer", FILE_ATTRIBUTE_NORMAL},
        {L"other.pem", FILE_ATTRIBUTE_NORMAL},
        {L"other.der", FILE_ATTRIBUTE_NORMAL},
        // Not of certificate name: never read, but named.
        {L"noextension", FILE_ATTRIBUTE_NORMAL},
    };
    const std::wstring certificate = fixtures.Path(L"a-new.der");
    for (const TFile& f : files) {
        const std::wstring path = folder + L"\\" + f.name;
        // FALSE lets the copy overwrite a file that an earlier run left behind.
        CopyFileW(certificate.c_str(), path.c_str(), FALSE);
        // The attributes are set after the copy, so that a read-only or system attribute cannot
        // block the copy itself.
        SetFileAttributesW(path.c_str(), f.attributes);
    }
    // A folder whose name matches is not entered.
    CreateDirectoryW((folder + L"\\sub.cer").c_str(), nullptr);
    // This file lies inside sub.cer, so it is reached only if the scan enters subfolders.
    CopyFileW(certificate.c_str(), (folder + L"\\sub.cer\\inner.cer").c_str(), FALSE);

    std::ifstream in(certificate.c_str(), std::ios::binary);
    // The expected DER is the whole fixture file, read in binary mode.
    const TBytes expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The same scan, run with and without a trailing separator, must give the same result.
    for (const std::wstring& name : {folder, folder + L"\\"}) {
        // Every file holds the one certificate: the first by name is taken, the others are its duplicates.
        const TFolderScan scan = ScanCertFolder(Narrow(name));
        // UPPER.CER is expected first: 'U' sorts before every lower-case initial and before the
        // Cyrillic name in byte order.
        Expect(scan.certs.size() == 1 && scan.certs[0].fileName == "UPPER.CER" && scan.certs[0].der == expected,
               Utf8(name) + ": UPPER.CER taken as the certificate file's DER");
        // A map keyed by file name makes the check independent of the order in which the scan
        // lists what it skipped.
        std::map<std::string, TSkipReason> skipped;
        for (const TSkippedFile& file : scan.skipped) {
            skipped.emplace(file.fileName, file.reason);
            if (file.reason == TSkipReason::Duplicate)
                Expect(file.original == "UPPER.CER", file.fileName + ": duplicate of " + file.original);
        }
        // short.c and other.pem are expected as duplicates, not as wrong extensions, so their
        // names count as certificate names; only noextension is refused for its name.
        const std::map<std::string, TSkipReason> expectedSkips = {
            {"hidden.cer", TSkipReason::Duplicate},   {"other.der", TSkipReason::Duplicate},
            {"other.pem", TSkipReason::Duplicate},    {"plain.cer", TSkipReason::Duplicate},
            {"readonly.crt", TSkipReason::Duplicate}, {"short.c", TSkipReason::Duplicate},
            {"system.cert", TSkipReason::Duplicate},  {Narrow(L"Сертифікат.cer"), TSkipReason::Duplicate},
            {"noextension", TSkipReason::Extension},  {"sub.cer", TSkipReason::NotAFile},
        };
        Expect(skipped == expectedSkips,
               Utf8(name) + ": " + std::to_string(skipped.size()) + " files named, as expected");
    }
    // A folder that does not exist yields no certificates rather than an error.
    Expect(ScanCertFolder(Narrow(fixtures.Path(L"no such folder"))).certs.empty(), "a missing folder gives nothing");
}
WIN_TEST("folder scan: pattern, attributes, subfolders, Cyrillic names", ScanHonoursPatternAndAttributes);

void ScanTellsWhatBecameOfTheFolder()
{
    const std::wstring folder = fixtures.Path(L"Стан папки");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\a.cer";
    CopyFileW(fixtures.Path(L"a-new.der").c_str(), file.c_str(), FALSE);
    // Each input text paired with the state the scan must report for it; the empty text reports
    // NotGiven.
    const struct {
        std::wstring text;
        TFolderState state;
    } cases[] = {
        {folder, TFolderState::Listed},
        {folder + L"\\", TFolderState::Listed},
        {L"", TFolderState::NotGiven},
        {folder + L"\\missing", TFolderState::Missing},
        {L"Z:\\no\\such\\folder", TFolderState::Missing},
        {file, TFolderState::NotAFolder},
    };
    // Each text is narrowed the same way the scan above narrows it, and only the folder state is
    // compared.
    for (const auto& c : cases)
        Expect(ScanCertFolder(Narrow(c.text)).state == c.state, Utf8(c.text) + ": folder state");
}
WIN_TEST("folder scan: missing folder, a file, an empty name", ScanTellsWhatBecameOfTheFolder);
}  // namespace
