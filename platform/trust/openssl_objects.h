// Holders of the OpenSSL objects the certificate layer makes, freed through
// the binding's table, and the conversions it needs of OpenSSL's values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/openssl/functions.h"

namespace zun::platform::trust_detail {

struct X509Free {
  void operator()(X509* x) const noexcept { openssl::Crypto().X509_free(x); }
};
struct CrlFree {
  void operator()(X509_CRL* crl) const noexcept { openssl::Crypto().X509_CRL_free(crl); }
};
struct StoreFree {
  void operator()(X509_STORE* store) const noexcept { openssl::Crypto().X509_STORE_free(store); }
};
struct StoreCtxFree {
  void operator()(X509_STORE_CTX* ctx) const noexcept {
    openssl::Crypto().X509_STORE_CTX_free(ctx);
  }
};
struct BioFree {
  void operator()(BIO* bio) const noexcept { openssl::Crypto().BIO_free(bio); }
};
struct NameFree {
  void operator()(X509_NAME* name) const noexcept { openssl::Crypto().X509_NAME_free(name); }
};
struct StackFree {
  void operator()(OPENSSL_STACK* stack) const noexcept { openssl::Crypto().sk_free(stack); }
};

using X509Ptr = std::unique_ptr<X509, X509Free>;
using CrlPtr = std::unique_ptr<X509_CRL, CrlFree>;
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, StoreCtxFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using NamePtr = std::unique_ptr<X509_NAME, NameFree>;
using StackPtr = std::unique_ptr<OPENSSL_STACK, StackFree>;

// The content octets of an INTEGER's DER encoding, least significant first
// (the platform's order of serial numbers); empty when it cannot be encoded.
std::vector<std::uint8_t> IntegerContentReversed(const ASN1_INTEGER* integer);

// An ASN.1 time as a file time; 0 when it cannot be read.
std::uint64_t FileTimeOf(const ASN1_TIME* time) noexcept;

// Every certificate (or CRL) of the PEM files directly inside `directory`,
// in name order; files that hold none are skipped. Throws std::bad_alloc.
std::vector<X509Ptr> ReadCertificateFiles(const std::string& directory);
std::vector<CrlPtr> ReadCrlFiles(const std::string& directory);

// A text that changes when what lies at `path` changes: its identity, size
// and times and, with `withFiles`, the names, identities, sizes and times of
// the regular files directly inside that directory. Empty for an empty path;
// a path with nothing there has a stamp of its own.
std::string LocationStamp(const std::string& path, bool withFiles);

}  // namespace zun::platform::trust_detail
