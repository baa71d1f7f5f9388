/*
 * Turns DER byte ranges into OpenSSL certificates and keys held by owning pointers. DerLength
 * checks the range, a d2i function decodes it, and Decoded takes ownership and checks that the
 * object filled the range; a failed step throws.
 */
#include "network_services/source/secure_logic/der_objects.h"

#include <climits>

#include "network_services/source/secure_logic/construction_check.h"

namespace zun::network_services::secure_logic {
namespace {

using openssl::Crypto;

// The range's length for a d2i function; throws for an empty or ill-formed one.
long DerLength(const ConstByteRange& der) {
  ZUN_SECURE_CHECK(IsWellFormed(der) && der.begin != der.end);
  // A long has 32 bits on some platforms, where a longer range would be cut short by the cast.
  ZUN_SECURE_CHECK(der.end - der.begin <= LONG_MAX);
  return static_cast<long>(der.end - der.begin);
}

// The decoded object, checked to have taken the whole range.
template <class Holder>
Holder Decoded(typename Holder::pointer object, const unsigned char* next, const ConstByteRange& der) {
  // Owned before the check, so an object followed by extra bytes is freed when the check throws.
  // The d2i call moved next past what it read: 800 bytes used of 802 leaves it two short of
  // der.end.
  Holder held(object);
  ZUN_SECURE_CHECK(held && next == der.end);
  return held;
}

}  // namespace

bool IsWellFormed(const ConstByteRange& range) noexcept {
  return range.begin ? range.end && range.begin <= range.end : !range.end;
}

CertificatePtr LoadCertificate(const ConstByteRange& der) {
  const long length = DerLength(der);
  const unsigned char* next = der.begin;
  X509* certificate = Crypto().d2i_X509(nullptr, &next, length);
  return Decoded<CertificatePtr>(certificate, next, der);
}

std::vector<CertificatePtr> LoadCertificates(const std::vector<ConstByteRange>& list) {
  ZUN_SECURE_CHECK(!list.empty());
  std::vector<CertificatePtr> certificates;
  certificates.reserve(list.size());
  for (const ConstByteRange& der : list) certificates.push_back(LoadCertificate(der));
  return certificates;
}

PrivateKeyPtr LoadPrivateKey(const ConstByteRange& der) {
  const long length = DerLength(der);
  const unsigned char* next = der.begin;
  EVP_PKEY* key = Crypto().d2i_AutoPrivateKey(nullptr, &next, length);
  return Decoded<PrivateKeyPtr>(key, next, der);
}

}  // namespace zun::network_services::secure_logic
