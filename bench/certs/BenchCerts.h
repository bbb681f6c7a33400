// SPDX-License-Identifier: Apache-2.0
#pragma once

// Certificates of every kind the test fixtures hold, as DER.
inline const char* const kBenchCerts[] = {
    "rsa-ca-t1.der", "rsa-ca-t2.der", "rsa-ca-t3.der", "rsa-self-t2.der", "ec-ku-c0.der",
    "ec-ku-20.der",  "ec-v1.der",     "ec521-ca.der",  "ca.der",          "rsa-reversed.der",
};
// The same certificates in PEM forms.
inline const char* const kBenchPems[] = {
    "pem-lf.pem", "pem-crlf.pem", "pem-headers.pem", "pem-two-blocks.pem", "pem-trailing-blanks.pem",
};
