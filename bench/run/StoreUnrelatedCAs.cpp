// SPDX-License-Identifier: Apache-2.0
// Fills the first token of a module with COUNT self-signed CA certificates whose keys are
// nowhere on the token, as a busy card holds CA chains beside the user's keys. Each has a
// subject, key, CKA_ID and label of its own. One process for all of them, so that thousands
// are stored in seconds.
//
// Usage: store-unrelated-cas MODULE PIN COUNT
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/Pin.h"
#include "p11/Pkcs11Library.h"
#include "p11/Pkcs11Session.h"
#include "p11/Pkcs11Token.h"
#include "token/CertWrite.h"
#include "token/TokenOps.h"

namespace {
// Deleter that passes the pointer to the OpenSSL free function given as the template argument. The
// aliases below therefore release keys, certificates and extensions on every exit, including the
// exceptions thrown by Check.
template <auto Free>
struct TFreeWith {
    template <class T>
    void operator()(T* p) const
    {
        Free(p);
    }
};
using TKey = std::unique_ptr<EVP_PKEY, TFreeWith<EVP_PKEY_free>>;
using TCert = std::unique_ptr<X509, TFreeWith<X509_free>>;
using TExtension = std::unique_ptr<X509_EXTENSION, TFreeWith<X509_EXTENSION_free>>;

// A failed OpenSSL step becomes an exception, which main reports with exit status 1.
void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("OpenSSL: ") + what);
}

void AddExtension(X509* cert, X509V3_CTX& context, int nid, const char* value)
{
    // The context names this certificate as both issuer and subject, so "hash" derives the subject
    // key identifier from its own public key; -1 appends the extension after any others.
    TExtension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    Check(extension && X509_add_ext(cert, extension.get(), -1) == 1, "extension");
}

// Encodes in two passes: the size comes from a first encode with a null output, then encode writes
// that many bytes into the buffer. A size of zero or less means the encoding failed.
TBytes Encoded(int size, const std::function<void(unsigned char**)>& encode)
{
    Check(size > 0, "encode");
    TBytes bytes(static_cast<std::size_t>(size));
    unsigned char* out = bytes.data();
    encode(&out);
    return bytes;
}

// Its DER.
TBytes SelfSignedCA(const std::string& commonName, long serial)
{
    // A fresh P-256 key is made for each certificate and never stored, which keeps every CA's key
    // off the token.
    TKey key(EVP_EC_gen("P-256"));
    TCert cert(X509_new());
    Check(key && cert, "new key or certificate");
    // Version field 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    // Ten years of 365 days is 315,360,000 seconds, with leap days ignored.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    X509V3_CTX context;
    // Set after the public key, because the subject key identifier hash reads that key.
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    AddExtension(cert.get(), context, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), context, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert.get(), context, NID_subject_key_identifier, "hash");
    // Signing comes last so that the signature covers every field and extension set above.
    Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");
    return Encoded(i2d_X509(cert.get(), nullptr), [&](unsigned char** out) { i2d_X509(cert.get(), out); });
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: store-unrelated-cas MODULE PIN COUNT\n");
        return 2;
    }
    const TPin pin(argv[2]);
    // Text that is not a number gives 0, and the loop then stores nothing.
    const long count = std::strtol(argv[3], nullptr, 10);
    try {
        // Declared before the token and session that come from it, so it is destroyed after them.
        std::unique_ptr<TPKCS11Library> lib;
        const std::vector<TTokenEntry> entries = LoadTokenList(lib, argv[1]);
        if (entries.empty())
            throw std::runtime_error("no token");
        // Only the first token the list reports is filled.
        const std::unique_ptr<TPKCS11Token> token = lib->GetSlotByArrayIdx(entries.front().slotIndex).GetToken();
        const std::unique_ptr<TPKCS11Session> session = token->OpenSession(CKF_SERIAL_SESSION | CKF_RW_SESSION);
        if (session->Login(CKU_USER, &pin) != CKR_OK)
            throw std::runtime_error("login refused");
        for (long i = 1; i <= count; ++i) {
            char label[40];
            // For i = 42 the label is "unrelated-ca-00042", and label + 13 skips the 13 characters
            // of "unrelated-ca-", giving the common name "Unrelated CA 00042". The same label
            // bytes, without the terminator, serve as CKA_ID.
            std::snprintf(label, sizeof label, "unrelated-ca-%05ld", i);
            TPKCS11AttributeTemplate certificate =
                CertificateTemplate(label, TBytes(label, label + std::strlen(label)),
                                    SelfSignedCA(std::string("Unrelated CA ") + (label + 13), i));
            (void)session->CreateObject(certificate);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store-unrelated-cas: %s\n", e.what());
        return 1;
    }
    return 0;
}
