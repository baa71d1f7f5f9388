#!/usr/bin/env bash
# Makes the signing fixture of the signature reader's tests in OUTDIR: a small
# test PKI (root CA, code signer, time-stamping authority, and an RSA key with
# public exponent 3), PE32 and PE32+ images built with mingw, signed with
# osslsigncode (SHA-1 and SHA-256, time-stamped through its built-in RFC 3161
# authority, one with a nested second signature), and the PKCS#7 of each as
# osslsigncode extract-signature gives it.
#
#   make_signing_fixture.sh OUTDIR
#
# Needs openssl, osslsigncode 2.6 or later, i686-w64-mingw32-gcc and
# x86_64-w64-mingw32-gcc. Keys live only in OUTDIR.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"

days=7300
# The time-stamping authority's clock for every token: 2023-11-14 22:13:20 UTC.
tsa_time=1700000000

key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 "$@" 2>/dev/null; }

key -out ca.key
openssl req -x509 -new -key ca.key -out ca.crt -days "$days" -set_serial 0x80 \
  -subj "/C=DE/O=Test PKI/CN=Test Root CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"

# issue NAME SUBJECT SERIAL EXTENDED_KEY_USAGE
issue() {
  key -out "$1.key"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "$2"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' \
    "$4" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.crt -CAkey ca.key -set_serial "$3" -days "$days" \
    -extfile "$1.ext" -out "$1.crt" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}
issue signer "/C=DE/O=Test PKI/CN=Test Code Signer" 0xa1b2c3d4e5f60718 codeSigning
issue tsa "/C=DE/O=Test PKI/CN=Test TSA" 0x0102030405060708090a0b0c0d0e0f10 critical,timeStamping
cat tsa.crt ca.crt > tsa-chain.pem

# A key whose public exponent is 3, and its RSAPublicKey.
key -pkeyopt rsa_keygen_pubexp:3 -out e3.key
openssl rsa -in e3.key -RSAPublicKey_out -outform DER -out e3.pub.der 2>/dev/null

cat > hello.c <<'EOF'
int main(void) { return 0; }
EOF
i686-w64-mingw32-gcc -Os -s -o pe32.exe hello.c
x86_64-w64-mingw32-gcc -Os -s -o pe64.exe hello.c

tsa=(-TSA-certs tsa-chain.pem -TSA-key tsa.key -TSA-time "$tsa_time")
# sign IN OUT HASH [MORE...]
sign() {
  local in="$1" signed="$2" hash="$3"
  shift 3
  osslsigncode sign -certs signer.crt -key signer.key -h "$hash" "$@" -in "$in" -out "$signed" \
    >/dev/null
}
sign pe32.exe pe32-sha1.exe sha1
sign pe32.exe pe32-sha256-ts.exe sha256 "${tsa[@]}"
sign pe64.exe pe64-sha1-ts.exe sha1 "${tsa[@]}"
sign pe64.exe pe64-sha256.exe sha256
sign pe64.exe pe64-sha256-ts.exe sha256 "${tsa[@]}"
sign pe64-sha256-ts.exe pe64-nested.exe sha1 -nest "${tsa[@]}"

for signed in pe32-sha1 pe32-sha256-ts pe64-sha1-ts pe64-sha256 pe64-sha256-ts pe64-nested; do
  osslsigncode extract-signature -in "$signed.exe" -out "$signed.p7" >/dev/null
done
