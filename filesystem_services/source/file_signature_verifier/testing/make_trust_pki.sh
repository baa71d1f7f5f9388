#!/usr/bin/env bash
# Makes the trust fixture in OUTDIR: a test PKI issued with openssl ca, and PE
# images signed with its keys by osslsigncode, with the PKCS#7 of each.
#
#   root.crt          the test root (trust directory: trust/root.pem)
#   intermediate.crt  issued by the root, issues the leaves below
#   signer.crt        code signing              -> good*.p7, signer-chain.pem
#   expired.crt       code signing, 2021 only   -> expired-ts.p7, expired-nots.p7,
#                                                  expired-selfts.p7 (by tsa-self)
#   revoked.crt       code signing, revoked     -> revoked.p7; intermediate.crl
#   server.crt        serverAuth only           -> wrong-usage.p7
#   tsa.crt           time stamping, by the root (tsa-chain.pem)
#   tsa-self.crt      time stamping, self-signed
#   foreign-root.crt, foreign.crt  another root and its code signer -> foreign.p7
#   good-cs.p7, expired-cs.p7  PKCS#9 counter-signatures by tsa.crt, made now
#                     (counter_signature_responder.py)
#   expired-latets.p7 expired.crt stamped at 2021 by tsa-late.crt (by the root,
#                     valid 2024-2025 only)
#   expired-md5ts.p7  expired.crt stamped by tsa.crt over MD5
#   expired-md5tsa.p7 expired.crt stamped by tsa-md5.crt (md5WithRSA by the root)
# Weak algorithms (refused) and their older kin that stay accepted:
#   weak-all.p7       weak-leaf.crt (RSA-512, md5WithRSA) under weak-int.crt
#                     (RSA-1024, md5WithRSA by the root), image digest MD5
#   md5-cert.p7       md5-leaf.crt, signed md5WithRSA by the intermediate
#   rsa512-leaf.p7    rsa512-leaf.crt, an RSA-512 key under the intermediate
#   rsa512-int.p7     under512.crt under int512.crt (RSA-512, by the root)
#   sha1-1024.p7      sha1-leaf.crt (RSA-1024, SHA-1) under sha1-int.crt
#                     (RSA-1024, SHA-1 by the root), image digest SHA-1
#   root.crl          the root's CRL (revokes nothing)
#   pe.exe            the unsigned image
#
# Every certificate is valid from 2020 to 2045 unless said otherwise; none
# carries AIA or CRL distribution points. Needs openssl, python3, osslsigncode
# 2.6 or later and x86_64-w64-mingw32-gcc. Keys live only in OUTDIR.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
mkdir -p "$out"
cd "$out"

start=20200101000000Z
end=20450101000000Z
# The time-stamping authority's clock: 2021-06-01 00:00:00 UTC, inside the
# expired signer's validity.
tsa_time=1622505600

# key FILE: RSA of $bits bits (2048 unless set)
key() { openssl genpkey -algorithm RSA -pkeyopt "rsa_keygen_bits:${bits:-2048}" -out "$1" 2>/dev/null; }

for ca in root int foreign weakint int512 sha1int; do
  mkdir -p "ca-$ca/new"
  : > "ca-$ca/index.txt"
  echo 1000 > "ca-$ca/serial"
  echo 01 > "ca-$ca/crlnumber"
done

# One openssl ca section per issuer: CA_root, CA_int, CA_foreign.
: > ca.cnf
for ca in root:root int:intermediate foreign:foreign-root weakint:weak-int int512:int512 \
  sha1int:sha1-int; do
  cat >> ca.cnf <<CNF
[CA_${ca%%:*}]
dir = ca-${ca%%:*}
database = \$dir/index.txt
new_certs_dir = \$dir/new
serial = \$dir/serial
crlnumber = \$dir/crlnumber
certificate = ${ca#*:}.crt
private_key = ${ca#*:}.key
default_md = sha256
policy = policy_any
unique_subject = no
default_crl_days = 3650
CNF
done
cat >> ca.cnf <<'CNF'
[policy_any]
commonName = supplied
countryName = optional
organizationName = optional
organizationalUnitName = optional
[ext_root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[ext_ca]
basicConstraints = critical,CA:TRUE,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[ext_signer]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
[ext_tsa]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
[ext_server]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
CNF

# root CA NAME SUBJECT: self-signed through openssl ca, for its dates
root() {
  key "$2.key"
  openssl req -new -key "$2.key" -out "$2.csr" -subj "$3"
  openssl ca -batch -notext -preserveDN -selfsign -config ca.cnf -name "CA_$1" -extensions ext_root \
    -startdate "$start" -enddate "$end" -in "$2.csr" -out "$2.crt" 2>/dev/null
  rm -f "$2.csr"
}
# issue CA NAME SUBJECT EXTENSIONS [START END]; the issuer signs with digest
# $md (sha256 unless set)
issue() {
  key "$2.key"
  openssl req -new -key "$2.key" -out "$2.csr" -subj "$3"
  openssl ca -batch -notext -preserveDN -config ca.cnf -name "CA_$1" -extensions "$4" -md "${md:-sha256}" \
    -startdate "${5:-$start}" -enddate "${6:-$end}" -in "$2.csr" -out "$2.crt" 2>/dev/null
  rm -f "$2.csr"
}

root root root "/C=DE/O=Trust Test/CN=Trust Test Root"
root foreign foreign-root "/C=DE/O=Elsewhere/CN=Foreign Root"
issue root intermediate "/C=DE/O=Trust Test/OU=Signing/CN=Trust Test Intermediate" ext_ca
issue root tsa "/C=DE/O=Trust Test/CN=Trust Test TSA" ext_tsa
issue int signer "/C=DE/O=Trust Test/CN=Trust Test Signer" ext_signer
issue int expired "/C=DE/O=Trust Test/CN=Expired Signer" ext_signer 20210101000000Z 20220101000000Z
issue int revoked "/C=DE/O=Trust Test/CN=Revoked Signer" ext_signer
issue int server "/C=DE/O=Trust Test/CN=Server Only" ext_server
issue foreign foreign "/C=DE/O=Elsewhere/CN=Foreign Signer" ext_signer
issue root tsa-late "/C=DE/O=Trust Test/CN=Late TSA" ext_tsa 20240101000000Z 20251231235959Z
bits=1024 md=md5 issue root weak-int "/C=DE/O=Trust Test/CN=Weak Intermediate" ext_ca
bits=512 md=md5 issue weakint weak-leaf "/C=DE/O=Trust Test/CN=Weak Signer" ext_signer
md=md5 issue root tsa-md5 "/C=DE/O=Trust Test/CN=MD5 Signed TSA" ext_tsa
md=md5 issue int md5-leaf "/C=DE/O=Trust Test/CN=MD5 Signed Signer" ext_signer
bits=512 issue int rsa512-leaf "/C=DE/O=Trust Test/CN=RSA-512 Signer" ext_signer
bits=512 issue root int512 "/C=DE/O=Trust Test/CN=RSA-512 Intermediate" ext_ca
issue int512 under512 "/C=DE/O=Trust Test/CN=Signer Under RSA-512" ext_signer
bits=1024 md=sha1 issue root sha1-int "/C=DE/O=Trust Test/CN=SHA-1 Intermediate" ext_ca
bits=1024 md=sha1 issue sha1int sha1-leaf "/C=DE/O=Trust Test/CN=SHA-1 Signer" ext_signer

openssl ca -config ca.cnf -name CA_int -revoke revoked.crt 2>/dev/null
openssl ca -config ca.cnf -name CA_int -gencrl -out intermediate.crl 2>/dev/null
openssl ca -config ca.cnf -name CA_root -gencrl -out root.crl 2>/dev/null

# A time-stamping authority that chains to nothing trusted.
key tsa-self.key
openssl req -x509 -new -key tsa-self.key -out tsa-self.crt -days 9000 \
  -subj "/C=DE/O=Nobody/CN=Self-signed TSA" -addext "basicConstraints=CA:FALSE" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=critical,timeStamping"

cat tsa.crt root.crt > tsa-chain.pem
cat tsa-late.crt root.crt > tsa-late-chain.pem
cat tsa-md5.crt root.crt > tsa-md5-chain.pem
for leaf in signer expired revoked server md5-leaf rsa512-leaf; do
  cat "$leaf.crt" intermediate.crt > "$leaf-chain.pem"
done
cat weak-leaf.crt weak-int.crt > weak-leaf-chain.pem
cat under512.crt int512.crt > under512-chain.pem
cat sha1-leaf.crt sha1-int.crt > sha1-leaf-chain.pem
cat foreign.crt > foreign-chain.pem

cat > hello.c <<'C'
int main(void) { return 0; }
C
x86_64-w64-mingw32-gcc -Os -s -o pe.exe hello.c

tsa=(-TSA-certs tsa-chain.pem -TSA-key tsa.key -TSA-time "$tsa_time")
# sign LEAF OUT [MORE...] (a later -h replaces sha256)
sign() {
  local leaf="$1" name="$2"
  shift 2
  osslsigncode sign -certs "$leaf-chain.pem" -key "$leaf.key" -h sha256 "$@" \
    -in pe.exe -out "$name.exe" >/dev/null
  osslsigncode extract-signature -in "$name.exe" -out "$name.p7" >/dev/null
}
sign signer good
sign signer good-ts "${tsa[@]}"
sign expired expired-ts "${tsa[@]}"
sign expired expired-nots
sign expired expired-selfts -TSA-certs tsa-self.crt -TSA-key tsa-self.key -TSA-time "$tsa_time"
sign revoked revoked
sign server wrong-usage
sign foreign foreign
sign expired expired-latets -TSA-certs tsa-late-chain.pem -TSA-key tsa-late.key -TSA-time "$tsa_time"
sign expired expired-md5tsa -TSA-certs tsa-md5-chain.pem -TSA-key tsa-md5.key -TSA-time "$tsa_time"
osslsigncode add -h md5 "${tsa[@]}" -in expired-nots.exe -out expired-md5ts.exe >/dev/null
osslsigncode extract-signature -in expired-md5ts.exe -out expired-md5ts.p7 >/dev/null
sign weak-leaf weak-all -h md5
sign md5-leaf md5-cert
sign rsa512-leaf rsa512-leaf
sign under512 rsa512-int
sign sha1-leaf sha1-1024 -h sha1

# PKCS#9 counter-signatures from the responder of the older time-stamping
# protocol, on loopback at a free port; its clock is now.
python3 "$here/counter_signature_responder.py" tsa.crt tsa.key root.crt responder.port &
responder=$!
trap 'kill "$responder" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s responder.port ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat responder.port)"
sign signer good-cs -t "$url"
sign expired expired-cs -t "$url"
kill "$responder"

mkdir -p trust crl
cp root.crt trust/root.pem
cp intermediate.crl crl/intermediate.pem
cp root.crl crl/root.pem
rm -rf ca-root ca-int ca-foreign ca-weakint ca-int512 ca-sha1int
