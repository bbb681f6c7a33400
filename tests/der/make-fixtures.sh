#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Regenerates the certificates of fixtures/ with openssl: every key type the program meets,
# version 1 and version 3, with and without keyUsage and subjectKeyIdentifier, UTCTime and
# GeneralizedTime validity, self-signed and CA-issued. Fresh keys every run; the tests
# compare against what OpenSSL reads from the same files, so any run's output serves.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > ext.cnf <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[ku_ski]
keyUsage = critical, digitalSignature, keyEncipherment
subjectKeyIdentifier = hash
[ku2_ski]
keyUsage = digitalSignature, keyAgreement, decipherOnly
subjectKeyIdentifier = hash
basicConstraints = critical, CA:FALSE
[ski_only]
subjectKeyIdentifier = hash
[ku_only]
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = none
basicConstraints = critical, CA:TRUE
[issued]
keyUsage = critical, digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF

openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out rsa.pem
openssl genpkey -quiet -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec256.pem
openssl genpkey -quiet -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out ec384.pem
openssl genpkey -quiet -algorithm EC -pkeyopt ec_paramgen_curve:P-521 -out ec521.pem
openssl genpkey -quiet -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out dsa-params.pem
openssl genpkey -quiet -paramfile dsa-params.pem -out dsa.pem

self_signed() { # key name days extensions-section subject
  openssl req -new -x509 -config ext.cnf -key "$1.pem" -days "$3" -extensions "$4" -subj "$5" \
    -outform DER -out "$out/$2.der"
}
self_signed rsa rsa-ku-ski 365 ku_ski "/C=UA/O=tokencert tests/CN=RSA key usage and key id"
self_signed ec256 ec256-ku2-ski 730 ku2_ski "/CN=EC P-256 two bytes of key usage"
self_signed ec384 ec384-ski-only 365 ski_only "/CN=EC P-384 key id only"
self_signed dsa dsa-ku-only 365 ku_only "/O=tokencert tests/CN=DSA key usage only"
self_signed ec521 ec521-generalized 16000 ku_ski "/CN=EC P-521 valid past 2049"

# Version 1: a certificate signed from a request without any extensions.
openssl req -new -config ext.cnf -key ec256.pem -subj "/CN=EC P-256 version 1" -out v1.csr
openssl x509 -req -in v1.csr -key ec256.pem -days 365 -outform DER -out "$out/ec256-v1.der"

# Issued by the RSA certificate's key: issuer and subject differ.
openssl req -new -config ext.cnf -key ec384.pem -subj "/CN=EC P-384 issued" -out issued.csr
openssl x509 -req -in issued.csr -CA "$out/rsa-ku-ski.der" -CAform DER -CAkey rsa.pem -set_serial 4660 \
  -days 90 -extfile ext.cnf -extensions issued -outform DER -out "$out/ec384-issued.der"
