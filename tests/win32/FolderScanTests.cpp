// The folder scan on Windows: the "*.c*" search with its attribute rules, "\" as separator and
// folder names outside the ANSI code page.
#include <fstream>
#include <iterator>

#include "WinTestSupport.h"

#include "certs/CertFolder.h"
#include "common/WideText.h"

namespace {
struct TFile {
    const wchar_t* name;
    DWORD attributes;
};

void ScanHonoursPatternAndAttributes()
{
    const std::wstring folder = fixtures.Path(L"Сканування");
    CreateDirectoryW(folder.c_str(), nullptr);
    const TFile files[] = {
        {L"plain.cer", FILE_ATTRIBUTE_NORMAL},      {L"hidden.cer", FILE_ATTRIBUTE_HIDDEN},
        {L"readonly.crt", FILE_ATTRIBUTE_READONLY}, {L"system.cert", FILE_ATTRIBUTE_SYSTEM},
        {L"UPPER.CER", FILE_ATTRIBUTE_ARCHIVE},     {L"short.c", FILE_ATTRIBUTE_NORMAL},
        {L"Сертифікат.cer", FILE_ATTRIBUTE_NORMAL},
        // Not matched by the pattern: never read.
        {L"other.pem", FILE_ATTRIBUTE_NORMAL},      {L"noextension", FILE_ATTRIBUTE_NORMAL},
    };
    const std::wstring certificate = fixtures.Path(L"a-new.der");
    for (const TFile& f : files) {
        const std::wstring path = folder + L"\\" + f.name;
        CopyFileW(certificate.c_str(), path.c_str(), FALSE);
        SetFileAttributesW(path.c_str(), f.attributes);
    }
    // A folder whose name matches is not entered.
    CreateDirectoryW((folder + L"\\sub.cer").c_str(), nullptr);
    CopyFileW(certificate.c_str(), (folder + L"\\sub.cer\\inner.cer").c_str(), FALSE);

    std::ifstream in(certificate.c_str(), std::ios::binary);
    const TBytes expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::wstring& name : {folder, folder + L"\\"}) {
        const std::vector<TBytes> certs = LoadCertificates(Narrow(name));
        Expect(certs.size() == 7, Utf8(name) + ": " + std::to_string(certs.size()) + " certificates, 7 expected");
        for (const TBytes& cert : certs)
            Expect(cert == expected, "each is the certificate file's DER");
    }
    Expect(LoadCertificates(Narrow(fixtures.Path(L"no such folder"))).empty(), "a missing folder gives nothing");
}
WIN_TEST("folder scan: pattern, attributes, subfolders, Cyrillic names", ScanHonoursPatternAndAttributes);

void ScanTellsWhatBecameOfTheFolder()
{
    const std::wstring folder = fixtures.Path(L"Стан папки");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\a.cer";
    CopyFileW(fixtures.Path(L"a-new.der").c_str(), file.c_str(), FALSE);
    const struct {
        std::wstring text;
        TFolderState state;
    } cases[] = {
        {folder, TFolderState::Listed},         {folder + L"\\", TFolderState::Listed},
        {L"", TFolderState::NotGiven},          {folder + L"\\missing", TFolderState::Missing},
        {L"Z:\\no\\such\\folder", TFolderState::Missing}, {file, TFolderState::NotAFolder},
    };
    for (const auto& c : cases)
        Expect(ScanCertFolder(Narrow(c.text)).state == c.state, Utf8(c.text) + ": folder state");
}
WIN_TEST("folder scan: missing folder, a file, an empty name", ScanTellsWhatBecameOfTheFolder);
}
