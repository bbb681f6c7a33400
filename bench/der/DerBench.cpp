// SPDX-License-Identifier: Apache-2.0
// Per certificate: the folder's certificate test and the five look-ups of the matching,
// through the codec and through OpenSSL (parse plus getters yielding the same six values),
// over the CA certificates of the system.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "der/CertPaths.h"
#include "der/DerCodec.h"

namespace {

// Decodes the first PEM block of each file in CA_CERTIFICATES_DIR into DER bytes. Entries that
// cannot be opened or hold no PEM block are skipped, and with the error_code overload a missing
// directory gives an empty corpus instead of an exception.
std::vector<TBytes> LoadCorpus()
{
    std::vector<TBytes> certificates;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(CA_CERTIFICATES_DIR, error)) {
        BIO* bio = BIO_new_file(entry.path().c_str(), "r");
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long len = 0;
        // PEM_read_bio returns 1 only when a block was read, and only then do data and len hold
        // its decoded bytes.
        if (bio && PEM_read_bio(bio, &name, &header, &data, &len) == 1)
            certificates.emplace_back(data, data + len);
        // These frees run for every entry, with the pointers still null when nothing was read.
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
        BIO_free(bio);
    }
    // Sorting fixes the order across runs, because the order in which a directory is listed is
    // unspecified.
    std::sort(certificates.begin(), certificates.end());
    return certificates;
}

const std::vector<TBytes>& Corpus()
{
    // The corpus is loaded once, on first use, and shared by both benchmarks, so reading the files
    // stays out of the timed loops.
    static const std::vector<TBytes> corpus = LoadCorpus();
    return corpus;
}

// Runs readSix over every certificate of the corpus, once per iteration.
template <typename ReadSix>
void OverCorpus(benchmark::State& state, ReadSix readSix)
{
    const auto& corpus = Corpus();
    if (corpus.empty()) {
        state.SkipWithError("no CA certificates installed");
        return;
    }
    for (auto _ : state) {
        for (const TBytes& der : corpus)
            readSix(der);
    }
    // Each certificate read counts as one item, so the reported rate is per certificate: 140
    // certificates over 10 iterations count as 1400 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
}

void BM_CodecSixValues(benchmark::State& state)
{
    OverCorpus(state, [](const TBytes& der) {
        int pos = -1;
        int len = 0;
        // Only the position and length of the subject public key are taken, not a copy of it.
        benchmark::DoNotOptimize(DerLocate(der, certpath::kSubjectPublicKey, pos, len));
        TBytes issuer = DerGetBytes(der, certpath::kIssuer);
        TBytes subject = DerGetBytes(der, certpath::kSubject);
        double notAfter = 0;
        benchmark::DoNotOptimize(DerGetTime(der, certpath::kNotAfter, notAfter));
        std::uint8_t keyUsage = 0;
        // The cap of one byte limits the key usage to the one-byte destination, and len is reused
        // to receive the count delivered.
        benchmark::DoNotOptimize(DerGetValue(der, certpath::kKeyUsage, &keyUsage, len, 1));
        TBytes keyId = DerGetBytes(der, certpath::kSubjectKeyId);
        // Keeping every result observable stops the compiler from dropping the look-ups as unused.
        benchmark::DoNotOptimize(pos);
        benchmark::DoNotOptimize(issuer.data());
        benchmark::DoNotOptimize(subject.data());
        benchmark::DoNotOptimize(notAfter);
        benchmark::DoNotOptimize(keyUsage);
        benchmark::DoNotOptimize(keyId.data());
    });
}
BENCHMARK(BM_CodecSixValues);

// With out null, i2d_X509_NAME allocates the encoding itself; a negative length on failure gives
// empty bytes.
TBytes NameBytes(const X509_NAME* name)
{
    unsigned char* out = nullptr;
    const int len = i2d_X509_NAME(name, &out);
    TBytes bytes(out, out + std::max(len, 0));
    OPENSSL_free(out);
    return bytes;
}

void BM_OpenSslSixValues(benchmark::State& state)
{
    OverCorpus(state, [](const TBytes& der) {
        const unsigned char* p = der.data();
        // d2i_X509 decodes the whole certificate up front, unlike the codec's walks along each
        // path, so the cost here is the parse plus the getters.
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        benchmark::DoNotOptimize(X509_get0_pubkey_bitstr(x));
        TBytes issuer = NameBytes(X509_get_issuer_name(x));
        TBytes subject = NameBytes(X509_get_subject_name(x));
        std::tm notAfter{};
        benchmark::DoNotOptimize(ASN1_TIME_to_tm(X509_get0_notAfter(x), &notAfter));
        benchmark::DoNotOptimize(X509_get_key_usage(x));
        const ASN1_OCTET_STRING* keyId = X509_get0_subject_key_id(x);
        TBytes keyIdBytes;
        if (keyId)
            keyIdBytes.assign(ASN1_STRING_get0_data(keyId), ASN1_STRING_get0_data(keyId) + ASN1_STRING_length(keyId));
        benchmark::DoNotOptimize(issuer.data());
        benchmark::DoNotOptimize(subject.data());
        benchmark::DoNotOptimize(keyIdBytes.data());
        // Freeing each parse keeps both allocation and release inside the measured cost per
        // certificate.
        X509_free(x);
    });
}
BENCHMARK(BM_OpenSslSixValues);

}  // namespace

BENCHMARK_MAIN();
