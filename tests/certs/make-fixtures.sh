#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Regenerates the certificate fixtures in fixtures/ with openssl. The committed files are
# what the tests read; run this only to change them.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

t1=20300101000000Z t2=20310101000000Z t3=20320101000000Z

cat >ca.cnf <<'CNF'
[ca]
default_ca = ca_default
[ca_default]
dir = .
database = index.txt
serial = serial
new_certs_dir = .
default_md = sha256
policy = policy_any
unique_subject = no
email_in_dn = no
[policy_any]
commonName = supplied
[v3_ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ku_c0]
keyUsage = digitalSignature, nonRepudiation
subjectKeyIdentifier = hash
[ku_08]
keyUsage = keyAgreement
subjectKeyIdentifier = hash
[ku_10]
keyUsage = dataEncipherment
subjectKeyIdentifier = hash
[ku_20]
keyUsage = keyEncipherment
subjectKeyIdentifier = hash
[ku_two_bytes]
keyUsage = digitalSignature, decipherOnly
subjectKeyIdentifier = hash
[no_ski]
subjectKeyIdentifier = none
keyUsage = digitalSignature, nonRepudiation
CNF
: >index.txt
echo 1000 >serial

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.key 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec256.key
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-521 -out ec521.key
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ca.key

# cert NAME KEY END EXTENSIONS [selfsign]
cert() {
  local name=$1 key=$2 end=$3 ext=$4 self=${5:-}
  openssl req -new -key "$key.key" -subj "/CN=$name" -out "$name.csr"
  local signer=(-cert ca.pem -keyfile ca.key)
  [ -n "$self" ] && signer=(-selfsign -keyfile "$key.key")
  local extargs=()
  [ "$ext" != none ] && extargs=(-extensions "$ext")
  openssl ca -batch -config ca.cnf "${signer[@]}" -in "$name.csr" -out "$name.pem" -notext \
    -startdate 20250101000000Z -enddate "$end" "${extargs[@]}" 2>/dev/null
  openssl x509 -in "$name.pem" -outform DER -out "$out/$name.der"
}

openssl req -new -x509 -key ca.key -subj "/CN=Test CA" -days 3650 -out ca.pem \
  -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl x509 -in ca.pem -outform DER -out "$out/ca.der"

cert rsa-self-t2 rsa $t2 ku_20 self
cert rsa-self-t3 rsa $t3 ku_20 self
cert rsa-self-t2b rsa $t2 ku_20 self
cert rsa-ca-t1 rsa $t1 ku_c0
cert rsa-ca-t2 rsa $t2 ku_c0
cert rsa-ca-t2b rsa $t2 ku_c0
cert rsa-ca-t3 rsa $t3 ku_c0
cert ec-ku-c0 ec256 $t2 ku_c0
cert ec-ku-08 ec256 $t2 ku_08
cert ec-ku-10 ec256 $t2 ku_10
cert ec-ku-20 ec256 $t2 ku_20
cert ec-ku-two-bytes ec256 $t2 ku_two_bytes
cert ec-no-ski ec256 $t2 no_ski
cert ec-v1 ec256 $t2 none
cert ec521-ca ec521 $t2 ku_c0
openssl req -in ec-v1.csr -outform DER -out "$out/ec-request.der"

hex2bin() { printf '%b' "$(sed 's/../\\x&/g')"; }
bin2hex() { od -An -v -tx1 | tr -d ' \n'; }

# Key values as a token gives them: the RSA modulus, EC points as DER OCTET STRINGs.
openssl rsa -in rsa.key -noout -modulus | sed 's/^Modulus=//' | hex2bin >"$out/rsa.modulus"
openssl pkey -in ec256.key -pubout -outform DER | tail -c 65 >point
{ printf '\x04\x41'; cat point; } >"$out/ec256.point"
openssl pkey -in ec521.key -pubout -outform DER | tail -c 133 >point
{ printf '\x04\x81\x85'; cat point; } >"$out/ec521.point"

# rsa-ca-t3 with the modulus inside its public key written backwards.
modulus=$(bin2hex <"$out/rsa.modulus")
reversed=$(fold -w2 <<<"$modulus" | tac | tr -d '\n')
bin2hex <"$out/rsa-ca-t3.der" | sed "s/$modulus/$reversed/" | hex2bin >"$out/rsa-reversed.der"

# PEM forms of one certificate.
pem=ec-ku-c0
b64=$(openssl base64 -A -in "$out/$pem.der")
wrap() { fold -w "$1" <<<"$b64"; }
block() { echo "-----BEGIN CERTIFICATE-----"; wrap "${1:-64}"; echo "-----END CERTIFICATE-----"; }
block >"$out/pem-lf.pem"
block | sed 's/$/\r/' >"$out/pem-crlf.pem"
block | tr '\n' '\r' >"$out/pem-cr.pem"
block | sed '1!s/^/\r/' | tr -d '\n' | sed 's/\r/\n\r/g' >"$out/pem-lfcr.pem"; echo >>"$out/pem-lfcr.pem"
block | tr '\n' '\000' >"$out/pem-nul.pem"
block 76 >"$out/pem-wrap76.pem"
block 70 >"$out/pem-wrap70.pem"
block | sed '1!{$!s/$/ \t  /}' >"$out/pem-trailing-blanks.pem"
{ echo "-----BEGIN CERTIFICATE-----"; echo "Proc-Type: 4,ENCRYPTED"; echo "DEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF"
  echo; wrap 64; echo "-----END CERTIFICATE-----"; } >"$out/pem-headers.pem"
{ block; openssl x509 -in "$out/rsa-ca-t2.der" -inform DER; } >"$out/pem-two-blocks.pem"
{ openssl pkey -in ec256.key; block; } >"$out/pem-key-first.pem"
# As openssl pkcs12 -nokeys writes it: "Bag Attributes", subject and issuer lines first.
block >bag.pem
openssl pkcs12 -export -nokeys -in bag.pem -name "$pem" -passout pass:test |
  openssl pkcs12 -nokeys -passin pass:test -out "$out/pem-bag-attributes.pem" 2>/dev/null
block | sed '1s/.*/-----begin certificate-----/' >"$out/pem-lower-begin.pem"
openssl ec -in ec256.key -aes128 -passout pass:test 2>/dev/null >"$out/key-encrypted.pem"
