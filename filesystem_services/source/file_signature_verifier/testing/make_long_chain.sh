#!/usr/bin/env bash
# Makes the long-chain fixture in OUTDIR: a root, 65 CA certificates each
# issued by the one before (ca-1 by the root), all on one P-256 key so that
# the fixture is made fast, and code signers at three depths on one RSA key
# (the signer's digest is RSA).
#
#   root.crt, root.der         the root (trust directory: trust/root.pem)
#   ca-K.crt, ca-K.der         the K-th CA below the root, K = 1..65
#   ca-1-forged.der            ca-1 with one bit of its signature flipped
#   leaf-K.crt, leaf-K.der     a code signer issued by ca-K, K = 63, 64, 65:
#                              a chain of K + 2 certificates
#   long.p7, long.exe          pe.exe signed by leaf-64 by osslsigncode, with
#                              the whole chain of 66 certificates
#   long-forged.p7             the same with ca-1-forged in place of ca-1
#   pe.exe                     the unsigned image
#
# Needs openssl 3, python3, osslsigncode 2.6 or later and
# x86_64-w64-mingw32-gcc. The keys live only in OUTDIR.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out key.pem 2>/dev/null
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out signer.key 2>/dev/null
ca_ext=(-addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign")
openssl req -x509 -new -key key.pem -subj "/CN=Long Chain Root" -days 9000 -out root.crt \
  "${ca_ext[@]}"
openssl x509 -in root.crt -outform DER -out root.der
# issue NAME KEY SUBJECT ISSUER EXTENSIONS...
issue() {
  local name="$1" key="$2" subject="$3" issuer="$4"
  shift 4
  openssl req -new -key "$key" -subj "$subject" -CA "$issuer.crt" -CAkey key.pem -days 9000 \
    -out "$name.crt" "$@" 2>/dev/null
  openssl x509 -in "$name.crt" -outform DER -out "$name.der"
}
issuer=root
for k in $(seq 1 65); do
  issue "ca-$k" key.pem "/CN=Long Chain CA $k" "$issuer" "${ca_ext[@]}"
  issuer="ca-$k"
done
for k in 63 64 65; do
  issue "leaf-$k" signer.key "/CN=Long Chain Signer $k" "ca-$k" -addext "basicConstraints=CA:FALSE" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning"
done

# The signature value closes the DER: its last octet is the last of s.
python3 - <<'PY'
der = bytearray(open("ca-1.der", "rb").read())
der[-1] ^= 0x01
open("ca-1-forged.der", "wb").write(der)
PY
openssl x509 -inform DER -in ca-1-forged.der -out ca-1-forged.crt

cat > hello.c <<'C'
int main(void) { return 0; }
C
x86_64-w64-mingw32-gcc -Os -s -o pe.exe hello.c

# sign NAME CA-1
sign() {
  : > "$1-chain.pem"
  cat leaf-64.crt >> "$1-chain.pem"
  for k in $(seq 64 -1 2); do cat "ca-$k.crt" >> "$1-chain.pem"; done
  cat "$2.crt" root.crt >> "$1-chain.pem"
  osslsigncode sign -certs "$1-chain.pem" -key signer.key -h sha256 -in pe.exe -out "$1.exe" >/dev/null
  osslsigncode extract-signature -in "$1.exe" -out "$1.p7" >/dev/null
}
sign long ca-1
sign long-forged ca-1-forged

mkdir -p trust
cp root.crt trust/root.pem
