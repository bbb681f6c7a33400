/*
 * Scans one folder for certificate files. Names are filtered by extension and sizes by a fixed
 * range, and each accepted file is decoded to DER and kept only when its subjectPublicKey can be
 * located. ReadFolderFiles walks the folder and calls the three lambdas in directory order, which
 * fills certs and skipped as it goes. Files refused by name are not recorded; files refused for
 * size or content are. LoadCertificates keeps only the DER, dropping the names and the skip list.
 */
#include "certs/CertFolder.h"

#include "der/CertPaths.h"
#include "certs/FileSystem.h"
#include "der/DerCodec.h"

#include <utility>

namespace {

// Certificate files are 151 to 7999 bytes long.
constexpr std::uint64_t kSizeAbove = 150, kSizeBelow = 8000;

// "*.c*": the part of the name after its last dot begins with c or C.
bool MatchesCertPattern(std::string_view name)
{
    const auto dot = name.rfind('.');
    // The bitwise OR with 0x20 folds an ASCII capital to lowercase, so "a.CER" and "b.crt" match
    // while "x." and "noext" do not.
    return dot != std::string_view::npos && dot + 1 < name.size() && (name[dot + 1] | 0x20) == 'c';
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

} // namespace

TFolderScan ScanCertFolder(const std::string& folder)
{
    TFolderScan scan;
    // An empty text would otherwise name the file-system root.
    if (folder.empty())
        return scan;
    std::string dir = folder;
    if (dir.back() != kFolderSeparator)
        dir += kFolderSeparator;

    const auto sizeWanted = [&](std::string_view name, std::uint64_t size) {
        if (!HasCertSize(size))
            scan.skipped.push_back({std::string(name), TSkipReason::Size});
        return HasCertSize(size);
    };
    scan.state =
        ReadFolderFiles(dir, MatchesCertPattern, sizeWanted, [&](std::string_view name, TBytes&& contents) {
            TBytes der = DecodeCertFile(contents);
            if (HoldsCertificate(der))
                scan.certs.push_back({std::string(name), std::move(der)});
            else
                scan.skipped.push_back({std::string(name), TSkipReason::NotACertificate});
        });
    return scan;
}

std::vector<TBytes> LoadCertificates(const std::string& folder)
{
    std::vector<TBytes> certs;
    for (TFolderCertificate& cert : ScanCertFolder(folder).certs)
        certs.push_back(std::move(cert.der));
    return certs;
}
