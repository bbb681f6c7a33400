// SPDX-License-Identifier: Apache-2.0
#include "folder/CertFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include "Fixtures.h"

namespace fs = std::filesystem;

namespace {

// libcrypto's reading of a PEM certificate file, as an independent witness.
TBytes WitnessDer(const fs::path& pemFile)
{
    const TBytes pem = ReadFile(pemFile);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                     X509_free);
    if (!cert)
        return {};
    unsigned char* der = nullptr;
    const int len = i2d_X509(cert.get(), &der);
    TBytes bytes(der, der + std::max(len, 0));
    OPENSSL_free(der);
    return bytes;
}

// Every root certificate Debian ships, once as PEM and once as DER in one folder: each is taken
// once, its DER file named as the duplicate of its PEM file.
TEST(ScanCertFolder, TakesEveryShippedRootCertificateOnce)
{
    TTempDir folder;
    std::vector<TBytes> expected;
    int index = 0;
    for (const auto& entry : fs::directory_iterator(TC_CA_BUNDLE_DIR)) {
        if (entry.path().extension() != ".crt")
            continue;
        const TBytes der = WitnessDer(entry.path());
        ASSERT_FALSE(der.empty()) << entry.path();
        const std::string stem = "root" + std::to_string(index++);
        fs::copy_file(entry.path(), folder.File(stem + ".crt"));
        WriteFile(folder.File(stem + ".der"), der);
        expected.push_back(der);
    }
    ASSERT_GT(index, 100) << "the ca-certificates package seems missing";

    const TFolderScan scan = ScanCertFolder(folder.Path());
    std::vector<TBytes> certs;
    for (const TFolderCertificate& cert : scan.certs) {
        EXPECT_TRUE(cert.fileName.ends_with(".crt")) << cert.fileName;
        certs.push_back(cert.der);
    }
    std::sort(certs.begin(), certs.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(certs, expected);
    ASSERT_EQ(scan.skipped.size(), static_cast<std::size_t>(index));
    for (const TSkippedFile& file : scan.skipped) {
        EXPECT_EQ(file.reason, TSkipReason::Duplicate);
        EXPECT_EQ(file.original, file.fileName.substr(0, file.fileName.size() - 3) + "crt");
    }
}

}  // namespace
