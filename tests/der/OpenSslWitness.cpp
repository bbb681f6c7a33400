// SPDX-License-Identifier: Apache-2.0
#include "OpenSslWitness.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so each handle is released on every
// return path.
template <typename T, void (*Free)(T*)>
struct TFreeWith {
    void operator()(T* p) const { Free(p); }
};
using TX509 = std::unique_ptr<X509, TFreeWith<X509, X509_free>>;
using TBio = std::unique_ptr<BIO, TFreeWith<BIO, BIO_free_all>>;

// Calls an i2d-style encoder with a null output pointer, so OpenSSL allocates the buffer. The
// bytes are copied and the buffer freed. A length of 0 or less gives empty bytes.
template <typename T, typename Encoder>
TBytes Encode(const T* value, Encoder encode)
{
    unsigned char* out = nullptr;
    const int len = encode(value, &out);
    TBytes bytes;
    if (len > 0)
        bytes.assign(out, out + len);
    OPENSSL_free(out);
    return bytes;
}

// Decodes the extension with this NID. When OpenSSL returns no value the answer is nullopt.
// Otherwise the string's data (the BIT STRING's bytes for key usage, the octets for the key
// identifier) is copied before the decoded value is freed.
std::optional<TBytes> ExtensionBytes(X509* x, int nid)
{
    auto* value = static_cast<ASN1_STRING*>(X509_get_ext_d2i(x, nid, nullptr, nullptr));
    if (!value)
        return std::nullopt;
    const unsigned char* data = ASN1_STRING_get0_data(value);
    TBytes bytes(data, data + ASN1_STRING_length(value));
    ASN1_STRING_free(value);
    return bytes;
}

double DateNumber(const ASN1_TIME* time)
{
    std::tm tm{};
    // A time OpenSSL cannot convert gives -1.
    if (ASN1_TIME_to_tm(time, &tm) != 1)
        return -1;
    // timegm reads tm as UTC; its seconds are turned into days and shifted onto the 1899-12-30
    // count.
    return static_cast<double>(timegm(&tm)) / 86400.0 + 25569.0;  // 1970-01-01 is day 25569
}

}  // namespace

std::optional<TCertificateFacts> ReadWithOpenSsl(const TBytes& der)
{
    const unsigned char* p = der.data();
    // d2i_X509 advances p past what it parsed. x owns the result, so every return frees it.
    TX509 x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!x)
        return std::nullopt;
    TCertificateFacts facts;
    facts.issuer = Encode(X509_get_issuer_name(x.get()),
                          [](const X509_NAME* n, unsigned char** out) { return i2d_X509_NAME(n, out); });
    facts.subject = Encode(X509_get_subject_name(x.get()),
                           [](const X509_NAME* n, unsigned char** out) { return i2d_X509_NAME(n, out); });
    facts.publicKeyElement =
        Encode(X509_get0_pubkey_bitstr(x.get()),
               [](const ASN1_BIT_STRING* b, unsigned char** out) { return i2d_ASN1_BIT_STRING(b, out); });
    facts.notAfter = DateNumber(X509_get0_notAfter(x.get()));
    facts.keyUsageBits = ExtensionBytes(x.get(), NID_key_usage);
    facts.keyIdentifier = ExtensionBytes(x.get(), NID_subject_key_identifier);
    return facts;
}

// Takes the first PEM block of each file whatever its label; files that cannot be opened or parsed
// are left out. The error_code overload turns a missing folder into an empty list. Results are
// sorted by file name.
std::vector<std::pair<std::string, TBytes>> ReadPemFolder(const std::string& folder)
{
    std::vector<std::pair<std::string, TBytes>> certificates;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        TBio bio(BIO_new_file(entry.path().c_str(), "r"));
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long len = 0;
        if (bio && PEM_read_bio(bio.get(), &name, &header, &data, &len) == 1)
            certificates.emplace_back(entry.path().filename().string(), TBytes(data, data + len));
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    std::sort(certificates.begin(), certificates.end());
    return certificates;
}
