// SPDX-License-Identifier: Apache-2.0
#include "folder/CertFolder.h"

#include "certs/DecodeCertFile.h"
#include "der/CertPaths.h"
#include "folder/FileSystem.h"
#include "der/DerCodec.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// Certificate files are 151 to 7999 bytes long.
constexpr std::uint64_t kSizeAbove = 150, kSizeBelow = 8000;

bool EqualsIgnoringCase(std::string_view text, std::string_view lower)
{
    return std::equal(text.begin(), text.end(), lower.begin(), lower.end(),
                      [](char a, char b) { return (a | 0x20) == b; });
}

// "*.c*" (the part of the name after its last dot begins with c or C), "*.pem" and "*.der".
bool HasCertExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return false;
    const std::string_view extension = name.substr(dot + 1);
    return (extension[0] | 0x20) == 'c' || EqualsIgnoringCase(extension, "pem") || EqualsIgnoringCase(extension, "der");
}

bool HasCertSize(std::uint64_t size)
{
    return size > kSizeAbove && size < kSizeBelow;
}

bool HoldsCertificate(const TBytes& der)
{
    int pos = -1, len = 0;
    return der.size() > 8 && der[0] == 0x30 && DerLocate(der, certpath::kSubjectPublicKey, pos, len) == DER_OK;
}

class TCertCollector final : public TFolderReader {
public:
    explicit TCertCollector(TFolderScan& scan) : FScan(scan) { }

    bool Wanted(std::string_view name) override
    {
        if (!HasCertExtension(name))
            Skip(name, TSkipReason::Extension);
        return HasCertExtension(name);
    }

    bool SizeWanted(std::string_view name, std::uint64_t size) override
    {
        if (!HasCertSize(size))
            Skip(name, TSkipReason::Size);
        return HasCertSize(size);
    }

    void OnFile(std::string_view name, TBytes&& contents) override
    {
        TBytes der = CertificateElement(DecodeCertFile(contents));
        if (HoldsCertificate(der))
            FScan.certs.push_back({std::string(name), std::move(der)});
        else
            Skip(name, TSkipReason::NotACertificate);
    }

    void OnRefused(std::string_view name, TEntryRefusal refusal) override
    {
        Skip(name, refusal == TEntryRefusal::NotAFile ? TSkipReason::NotAFile : TSkipReason::Unreadable);
    }

private:
    void Skip(std::string_view name, TSkipReason reason) { FScan.skipped.push_back({std::string(name), reason, {}}); }

    TFolderScan& FScan;
};

template <class T>
void SortByFileName(std::vector<T>& files)
{
    std::sort(files.begin(), files.end(), [](const T& a, const T& b) { return a.fileName < b.fileName; });
}

// Keeps the first file of each certificate (by name) and names the others as its duplicates.
void DropDuplicates(TFolderScan& scan)
{
    std::unordered_map<std::string_view, std::size_t> firstOf;
    std::vector<bool> duplicate(scan.certs.size(), false);
    for (std::size_t c = 0; c < scan.certs.size(); ++c) {
        const TBytes& der = scan.certs[c].der;
        const auto [first, isNew] =
            firstOf.try_emplace(std::string_view(reinterpret_cast<const char*>(der.data()), der.size()), c);
        if (isNew)
            continue;
        duplicate[c] = true;
        scan.skipped.push_back({scan.certs[c].fileName, TSkipReason::Duplicate, scan.certs[first->second].fileName});
    }
    std::erase_if(scan.certs, [&](const TFolderCertificate& cert) {
        return duplicate[static_cast<std::size_t>(&cert - scan.certs.data())];
    });
}

}  // namespace

TFolderScan ScanCertFolder(const std::string& folder)
{
    TFolderScan scan;
    // An empty text would otherwise name the file-system root.
    if (folder.empty())
        return scan;
    std::string dir = folder;
    if (dir.back() != kFolderSeparator)
        dir += kFolderSeparator;

    TCertCollector collector(scan);
    scan.state = ReadFolderFiles(dir, collector);
    // The platform's order is no order at all on some file systems: by name, what the run does
    // and tells stays the same from one run to the next.
    SortByFileName(scan.certs);
    DropDuplicates(scan);
    SortByFileName(scan.skipped);
    return scan;
}
