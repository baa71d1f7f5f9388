/*
 * Builds certificate contexts from DER bytes and keeps them in memory stores, both governed by one
 * reference count per context. The creator fills every field before handing the context out as
 * const, so afterwards only the count changes and threads can share it. A store owns one reference
 * for each entry and guards its list with a mutex, while callers get references of their own. The
 * X509 object is freed together with the context when the last reference goes.
 */
#include "platform/trust/cert_context.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/trust/openssl_objects.h"

namespace zun::platform {

// Each pointer in the list counts as one reference, given up when the entry is replaced or the
// store is closed.
struct CertStore {
  std::mutex lock;
  std::vector<const CertContext*> contexts;  // a reference each
};

namespace {

using openssl::Crypto;
using trust_detail::FileTimeOf;

std::vector<std::uint8_t> SerialOf(X509* certificate) {
  return trust_detail::IntegerContentReversed(Crypto().X509_get_serialNumber(certificate));
}

// Serials are compared first as plain bytes; the issuer names are compared only when those agree,
// since a serial is unique only within one issuer.
bool SameIssuerAndSerial(const CertContext* a, const CertContext* b) {
  return a->serialNumber == b->serialNumber &&
         Crypto().X509_NAME_cmp(Crypto().X509_get_issuer_name(a->certificate),
                                Crypto().X509_get_issuer_name(b->certificate)) == 0;
}

}  // namespace

const CertContext* CertCreateCertificateContext(std::uint32_t encoding, const std::uint8_t* data,
                                                std::size_t size) noexcept {
  if ((encoding & kX509AsnEncoding) == 0 || data == nullptr || size == 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  // d2i_X509 takes its length as a long, so a larger size would be cut by the cast below.
  if (size > LONG_MAX) {
    SetLastError(kCryptEAsn1BadTag);
    return nullptr;
  }
  try {
    const unsigned char* in = data;
    trust_detail::X509Ptr certificate(Crypto().d2i_X509(nullptr, &in, static_cast<long>(size)));
    Crypto().ERR_clear_error();
    // The parser moves `in` past what it consumed. A 900-byte certificate followed by 4 stray
    // bytes leaves it at data + 900 instead of data + 904, and the input is refused.
    if (!certificate || in != data + size) {
      SetLastError(kCryptEAsn1BadTag);
      return nullptr;
    }
    // OpenSSL reads the extensions on first use and keeps what it read in the
    // certificate; read them now, before threads share the context.
    Crypto().X509_check_purpose(certificate.get(), -1, 0);
    auto context = std::make_unique<CertContext>();
    context->encoded.assign(data, data + size);
    context->serialNumber = SerialOf(certificate.get());
    if (const ASN1_BIT_STRING* bits = Crypto().X509_get0_pubkey_bitstr(certificate.get());
        bits != nullptr && bits->length > 0) {
      context->publicKey.assign(bits->data, bits->data + bits->length);
      // OpenSSL keeps the unused-bit count in the low three flag bits, meaningful only with this
      // flag set; otherwise the count stays 0.
      if (bits->flags & ASN1_STRING_FLAG_BITS_LEFT) {
        context->publicKeyUnusedBits = static_cast<std::uint32_t>(bits->flags & 0x07);
      }
    }
    context->notBefore = FileTimeOf(Crypto().X509_get0_notBefore(certificate.get()));
    context->notAfter = FileTimeOf(Crypto().X509_get0_notAfter(certificate.get()));
    // Ownership moves only here, after the last step that can throw. Until then the smart pointer
    // frees the certificate, which CertContext itself would not do.
    context->certificate = certificate.release();
    return context.release();
  } catch (const std::bad_alloc&) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
}

const CertContext* CertDuplicateCertificateContext(const CertContext* context) noexcept {
  // Relaxed order is enough because the caller already holds a reference, so the count cannot
  // reach zero meanwhile.
  if (context != nullptr) context->references.fetch_add(1, std::memory_order_relaxed);
  return context;
}

bool CertFreeCertificateContext(const CertContext* context) noexcept {
  if (context == nullptr) return true;
  if (context->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Crypto().X509_free(context->certificate);
    delete context;
  }
  return true;
}

CertStore* CertOpenStore(std::uint32_t provider, std::uint32_t, std::uintptr_t, std::uint32_t,
                         const void*) noexcept {
  if (provider != kCertStoreProvMemory) {
    SetLastError(kErrorNotSupported);
    return nullptr;
  }
  CertStore* store = new (std::nothrow) CertStore;
  if (store == nullptr) SetLastError(kErrorNotEnoughMemory);
  return store;
}

// Takes no lock, so no other thread may still be using the store. Contexts with references
// elsewhere outlive it.
bool CertCloseStore(CertStore* store, std::uint32_t) noexcept {
  if (store == nullptr) return true;
  for (const CertContext* context : store->contexts) CertFreeCertificateContext(context);
  delete store;
  return true;
}

bool CertAddCertificateContextToStore(CertStore* store, const CertContext* context,
                                      std::uint32_t disposition,
                                      const CertContext** added) noexcept {
  if (added != nullptr) *added = nullptr;
  if (store == nullptr || context == nullptr) return FailWith(kErrorInvalidParameter);
  try {
    std::lock_guard<std::mutex> hold(store->lock);
    auto match = std::find_if(store->contexts.begin(), store->contexts.end(),
                              [&](const CertContext* held) { return SameIssuerAndSerial(held, context); });
    const CertContext* kept = context;
    // Only the first match is considered, although kCertStoreAddAlways can leave several entries
    // with the same issuer and serial.
    if (match == store->contexts.end() || disposition == kCertStoreAddAlways) {
      store->contexts.push_back(CertDuplicateCertificateContext(context));
    } else {
      switch (disposition) {
        case kCertStoreAddNew:
          return FailWith(kCryptEExists);
        case kCertStoreAddUseExisting:
          kept = *match;
          break;
        case kCertStoreAddNewer:
          // Equal dates count as not newer: with a held NotBefore of 100, a new one of 100 fails
          // and 101 replaces it.
          if ((*match)->notBefore >= context->notBefore) return FailWith(kCryptEExists);
          [[fallthrough]];
        case kCertStoreAddReplaceExisting:
          CertFreeCertificateContext(*match);
          *match = CertDuplicateCertificateContext(context);
          break;
        default:
          return FailWith(kErrorInvalidParameter);
      }
    }
    if (added != nullptr) *added = CertDuplicateCertificateContext(kept);
    return true;
  } catch (const std::bad_alloc&) {
    return FailWith(kErrorNotEnoughMemory);
  }
}

std::vector<const CertContext*> CertStoreContexts(const CertStore* store) {
  std::vector<const CertContext*> contexts;
  if (store == nullptr) return contexts;
  std::lock_guard<std::mutex> hold(const_cast<CertStore*>(store)->lock);
  // Reserving first puts the one allocation before any reference is taken, so a failure here leaks
  // none.
  contexts.reserve(store->contexts.size());
  for (const CertContext* context : store->contexts) {
    contexts.push_back(CertDuplicateCertificateContext(context));
  }
  return contexts;
}

}  // namespace zun::platform
