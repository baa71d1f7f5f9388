// The settings of the secure logic (zun/network/secure_logic.h): a TLS server
// and a TLS client session, each described by DER objects in memory that the
// caller owns and keeps alive until the creation has returned. Nothing is
// read from files or from the system's certificate stores: the trusted lists
// are the only check of a peer. Sessions check no host name and send no SNI.
//
//   SecureClientSettings settings;
//   settings.trustedCertificates = {ByteRangeOf(ca_der)};
//   factory->CreateClientSession(SettingsReference(settings), &session);
#pragma once

#include <cstdint>
#include <vector>

#include "zun/serialization/descriptor.h"

namespace zun {

namespace secure_cipher_modes {
// OpenSSL's default cipher list.
inline constexpr std::uint64_t kDefault = 0;
// "NULL-SHA" over TLS 1.2 at most: the records are authenticated (HMAC-SHA1)
// but NOT ENCRYPTED. An explicit choice for peers that need it; both ends must
// use RSA certificates.
inline constexpr std::uint64_t kNullSha = 1;
}  // namespace secure_cipher_modes

// A TLS server: its certificate, the chain it sends, its key and the rules
// for client certificates.
struct SecureServerSettings {
  static constexpr std::uint32_t kSerializationId = 0x5863fa71;
  // DER X.509 certificates: the server's first, then the chain sent with it.
  // Not empty.
  std::vector<ConstByteRange> certificateChain;
  // The server's DER private key (PKCS#8, or the traditional RSA or EC
  // form). Not empty.
  ConstByteRange privateKey{nullptr, nullptr};
  // True: every client must present a certificate that verifies against
  // `trustedCertificates`, else the handshake fails.
  bool verifyPeer = false;
  // DER X.509 certificates; not empty when `verifyPeer`, not read otherwise.
  std::vector<ConstByteRange> trustedCertificates;
  // The longest client chain accepted; -1 keeps OpenSSL's default. Read only
  // when `verifyPeer`.
  std::int32_t verifyDepth = -1;
  std::uint64_t cipherMode = secure_cipher_modes::kDefault;
};

// A TLS client session: the certificates its server must verify against, and
// optionally a client certificate.
struct SecureClientSettings {
  static constexpr std::uint32_t kSerializationId = 0x7820a5b0;
  // DER X.509 certificates against which the server's certificate is
  // verified. Not empty.
  std::vector<ConstByteRange> trustedCertificates;
  // The longest server chain accepted; -1 keeps OpenSSL's default.
  std::int32_t verifyDepth = -1;
  // The client certificate (first) and its chain, and its DER key. A client
  // certificate is presented only when both are given; with one of them
  // alone, neither is used.
  std::vector<ConstByteRange> certificateChain;
  ConstByteRange privateKey{nullptr, nullptr};
  std::uint64_t cipherMode = secure_cipher_modes::kDefault;
};

// The settings reference the factory takes: the record and its id. The
// record is only read.
template <class Settings>
ObjectById SettingsReference(const Settings& settings) noexcept {
  return {const_cast<Settings*>(&settings), Settings::kSerializationId};
}

// A range over the bytes of a contiguous container (std::vector, std::string).
template <class Bytes>
ConstByteRange ByteRangeOf(const Bytes& bytes) noexcept {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return {begin, begin + bytes.size()};
}

}  // namespace zun
