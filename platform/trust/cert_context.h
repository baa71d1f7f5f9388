// Certificate contexts and memory stores (CertCreateCertificateContext,
// CertOpenStore and their kin), on OpenSSL through the binding.
//
// A context holds the certificate's DER bytes, the parsed certificate and
// what the verifier reads of it directly: the serial number in the
// platform's order (the DER content octets reversed, least significant
// first), the subjectPublicKey bits and NotBefore and NotAfter as file times.
// Contexts are reference-counted: every create or duplicate is matched by
// one CertFreeCertificateContext. A store holds its own references.
//
// Failures answer null or false and leave the reason as the thread's last
// error (platform/errors): 87 for a bad argument, 0x8009310B
// (CRYPT_E_ASN1_BADTAG) for bytes that are not one whole DER certificate,
// 0x80092005 (CRYPT_E_EXISTS) for a certificate the store already holds,
// 50 for a store provider other than the memory one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

struct x509_st;

namespace zun::platform {

inline constexpr std::uint32_t kX509AsnEncoding = 0x1;
inline constexpr std::uint32_t kPkcs7AsnEncoding = 0x10000;

inline constexpr std::uint32_t kCryptEAsn1BadTag = 0x8009310B;
inline constexpr std::uint32_t kCryptEExists = 0x80092005;

struct CertContext {
  std::vector<std::uint8_t> encoded;       // the whole DER certificate
  std::vector<std::uint8_t> serialNumber;  // DER content octets, reversed
  std::vector<std::uint8_t> publicKey;     // subjectPublicKey, without the unused-bits octet
  std::uint32_t publicKeyUnusedBits = 0;
  std::uint64_t notBefore = 0;  // file times
  std::uint64_t notAfter = 0;
  x509_st* certificate = nullptr;  // owned by the context

  mutable std::atomic<std::uint32_t> references{1};
};

// A new context of the DER certificate `data` (exactly `size` bytes, nothing
// after it), or null. `encoding` must include kX509AsnEncoding.
const CertContext* CertCreateCertificateContext(std::uint32_t encoding, const std::uint8_t* data,
                                                std::size_t size) noexcept;
// One more reference to `context` (answered), or null for null.
const CertContext* CertDuplicateCertificateContext(const CertContext* context) noexcept;
// Drops one reference; true for null too.
bool CertFreeCertificateContext(const CertContext* context) noexcept;

// Stores: only the memory provider.
inline constexpr std::uint32_t kCertStoreProvMemory = 2;
inline constexpr std::uint32_t kCertStoreCreateNewFlag = 0x2000;
inline constexpr std::uint32_t kCertCloseStoreForceFlag = 0x1;

// Dispositions of CertAddCertificateContextToStore. A certificate matches one
// in the store when issuer name and serial number are the same.
inline constexpr std::uint32_t kCertStoreAddNew = 1;             // a match fails (0x80092005)
inline constexpr std::uint32_t kCertStoreAddUseExisting = 2;     // a match is kept, no failure
inline constexpr std::uint32_t kCertStoreAddReplaceExisting = 3; // a match is replaced
inline constexpr std::uint32_t kCertStoreAddAlways = 4;          // added beside any match
inline constexpr std::uint32_t kCertStoreAddNewer = 6;  // replaces a match with an earlier
                                                        // NotBefore; else fails (0x80092005)

struct CertStore;

CertStore* CertOpenStore(std::uint32_t provider, std::uint32_t encoding, std::uintptr_t cryptProv,
                         std::uint32_t flags, const void* para) noexcept;
// Releases the store and its references; true for null too.
bool CertCloseStore(CertStore* store, std::uint32_t flags) noexcept;
// Adds `context` (the store takes its own reference). `added`, when given,
// receives a new reference to the context the store holds for it afterwards
// (null on failure).
bool CertAddCertificateContextToStore(CertStore* store, const CertContext* context,
                                      std::uint32_t disposition,
                                      const CertContext** added) noexcept;

// The store's certificates in the order they were added (a reference each,
// freed by the caller), for the chain builder.
std::vector<const CertContext*> CertStoreContexts(const CertStore* store);

}  // namespace zun::platform
