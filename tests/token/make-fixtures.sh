#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Regenerates the write plan's fixtures in fixtures/ with openssl. The committed files are
# what the tests read; run this only to change them.
#
#   pair      RSA 2048, the key pair a write renews: pair.modulus, pair-old.der,
#             pair-new.der (both with a subject key identifier), pair-noski.der (without)
#   other     EC P-256, another pair: other.point (DER OCTET STRING), other-old.der
#   stranger  RSA 2048, a key of its own: stranger.modulus, stranger-old.der
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

hex2bin() { printf '%b' "$(sed 's/../\\x&/g')"; }

# cert KEY NAME [noski]: a self-signed certificate of KEY as fixtures/KEY-NAME.der.
cert() {
  local key=$1 name=$2
  if [ "${3:-}" = noski ]; then
    openssl req -new -key "$key.key" -subj "/CN=$key $name" -out "$key.csr"
    openssl x509 -req -in "$key.csr" -signkey "$key.key" -days 730 -outform DER -out "$out/$key-$name.der" 2>/dev/null
  else
    openssl req -x509 -new -key "$key.key" -subj "/CN=$key $name" -days 730 -outform DER -out "$out/$key-$name.der"
  fi
}

for key in pair stranger; do
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$key.key" 2>/dev/null
  openssl rsa -in "$key.key" -noout -modulus | sed 's/^Modulus=//' | hex2bin >"$out/$key.modulus"
  cert "$key" old
done
cert pair new
cert pair noski noski

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out other.key
{ printf '\x04\x41'; openssl pkey -in other.key -pubout -outform DER | tail -c 65; } >"$out/other.point"
cert other old
