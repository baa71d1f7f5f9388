#include "platform/trust/cert_chain.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/trust/openssl_objects.h"
#include "platform/trust/trust_settings.h"

namespace zun::platform {
namespace {

using openssl::Crypto;
using namespace trust_detail;

// The trusted roots, shared by the chains built meanwhile and made anew when
// the trust setting, OpenSSL's own variables or what lies at the locations
// read changes (a root added, removed or rewritten), so that the next chain
// sees it.
class TrustedStores {
 public:
  std::shared_ptr<X509_STORE> Get() {
    const std::string directory = TrustDirectory();
    // Stamped before they are read: a change while reading makes the next
    // chain read again.
    const std::string key = directory + "\n" + Stamp(directory);
    std::lock_guard<std::mutex> hold(lock_);
    if (!store_ || key != key_) {
      store_ = Make(directory);
      key_ = key;
    }
    return store_;
  }

 private:
  // The trust directory and its files, or OpenSSL's default file and
  // directories as X509_STORE_set_default_paths finds them. Those
  // directories are looked up by hashed names as chains need them, so their
  // own times (which adding or removing a name changes) stand for them.
  static std::string Stamp(const std::string& directory) {
    if (!directory.empty()) return LocationStamp(directory, true);
    const auto variable = [](const char* name, const char* fallback) {
      const char* value = std::getenv(name);
      return std::string(value ? value : (fallback ? fallback : ""));
    };
    const std::string file = variable("SSL_CERT_FILE", Crypto().X509_get_default_cert_file());
    std::string stamp = file + "\n" + LocationStamp(file, false);
    const std::string dirs = variable("SSL_CERT_DIR", Crypto().X509_get_default_cert_dir());
    for (std::size_t at = 0; at <= dirs.size();) {
      std::size_t end = dirs.find(':', at);
      if (end == std::string::npos) end = dirs.size();
      const std::string dir = dirs.substr(at, end - at);
      stamp.append(dir).append("\n").append(LocationStamp(dir, false));
      at = end + 1;
    }
    return stamp;
  }

  static std::shared_ptr<X509_STORE> Make(const std::string& directory) {
    std::shared_ptr<X509_STORE> store(Crypto().X509_STORE_new(), StoreFree());
    if (!store) throw std::bad_alloc();
    if (directory.empty()) {
      Crypto().X509_STORE_set_default_paths(store.get());
    } else {
      for (const X509Ptr& root : ReadCertificateFiles(directory)) {
        Crypto().X509_check_purpose(root.get(), -1, 0);  // as for contexts
        Crypto().X509_STORE_add_cert(store.get(), root.get());
      }
    }
    Crypto().ERR_clear_error();
    return store;
  }

  std::mutex lock_;
  std::string key_;
  std::shared_ptr<X509_STORE> store_;
};

TrustedStores& Trusted() {
  static TrustedStores stores;
  return stores;
}

// The most CA certificates between the end certificate and its trusted root
// (an untrusted root is one of them): a longer chain is cut there and fails
// as one that reaches no root, with its elements' failures up to the cut.
constexpr int kMaxIntermediates = 64;
constexpr std::size_t kMaxElements = kMaxIntermediates + 2;

// What OpenSSL reported during one verification, per depth.
struct ChainErrors {
  bool judgeEndLater = false;  // the end certificate's time is checked apart
  std::vector<std::uint32_t> bits;  // kMaxElements + 1, the last for beyond
};
thread_local ChainErrors* t_errors = nullptr;

std::uint32_t BitOf(int error) {
  switch (error) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return kCertTrustIsNotTimeValid;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
      return kCertTrustIsNotSignatureValid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
      return kCertTrustIsUntrustedRoot;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_CHAIN_TOO_LONG:  // cut before it reached a root
      return kCertTrustIsPartialChain;
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_INVALID_NON_CA:
      return kCertTrustInvalidBasicConstraints;
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
      return kCertTrustPathLengthExceeded;
    case X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION:
      return kCertTrustHasNotSupportedCriticalExt;
    default:
      return kCertTrustOtherError;
  }
}

// Records every failure and lets the verification go on, so that the chain
// is built as far as it reaches. None is dropped: one of no certificate in
// particular counts for the end certificate, one past the elements for the
// last of them (Build folds what lies beyond the built chain there).
int RecordError(int ok, X509_STORE_CTX* ctx) {
  if (ok || t_errors == nullptr) return ok;
  const int error = Crypto().X509_STORE_CTX_get_error(ctx);
  const int depth = Crypto().X509_STORE_CTX_get_error_depth(ctx);
  if (depth == 0 && t_errors->judgeEndLater &&
      (error == X509_V_ERR_CERT_NOT_YET_VALID || error == X509_V_ERR_CERT_HAS_EXPIRED)) {
    return 1;
  }
  const std::size_t at = depth < 0 ? 0 : std::min(static_cast<std::size_t>(depth), kMaxElements);
  t_errors->bits[at] |= BitOf(error);
  return 1;
}

struct ScopedErrors {
  explicit ScopedErrors(ChainErrors* errors) { t_errors = errors; }
  ~ScopedErrors() { t_errors = nullptr; }
};

struct ContextsFree {
  void operator()(std::vector<const CertContext*>* contexts) const noexcept {
    for (const CertContext* context : *contexts) CertFreeCertificateContext(context);
  }
};

// The context of `x`: the end certificate's or a store's when it is one of
// theirs, else a new one of its DER bytes.
const CertContext* ContextOf(X509* x, const CertContext* end,
                             const std::vector<const CertContext*>& untrusted) {
  if (x == end->certificate) return CertDuplicateCertificateContext(end);
  for (const CertContext* context : untrusted) {
    if (x == context->certificate) return CertDuplicateCertificateContext(context);
  }
  const int size = Crypto().i2d_X509(x, nullptr);
  if (size <= 0) return nullptr;
  std::vector<std::uint8_t> der(static_cast<std::size_t>(size));
  unsigned char* out = der.data();
  if (Crypto().i2d_X509(x, &out) != size) return nullptr;
  return CertCreateCertificateContext(kX509AsnEncoding, der.data(), der.size());
}

std::vector<std::vector<std::uint8_t>> DistrustedCertificates() {
  std::vector<std::vector<std::uint8_t>> distrusted;
  for (const X509Ptr& x : ReadCertificateFiles(DistrustDirectory())) {
    const int size = Crypto().i2d_X509(x.get(), nullptr);
    if (size <= 0) continue;
    std::vector<std::uint8_t> der(static_cast<std::size_t>(size));
    unsigned char* out = der.data();
    if (Crypto().i2d_X509(x.get(), &out) == size) distrusted.push_back(std::move(der));
  }
  return distrusted;
}

std::unique_ptr<CertChainContext> Build(const CertContext* certificate,
                                        const std::uint64_t* endTime,
                                        const CertStore* additionalStore) {
  std::vector<const CertContext*> untrusted = CertStoreContexts(additionalStore);
  std::unique_ptr<std::vector<const CertContext*>, ContextsFree> untrustedHold(&untrusted);
  StackPtr stack(Crypto().sk_new_null());
  if (!stack) throw std::bad_alloc();
  for (const CertContext* context : untrusted) {
    if (Crypto().sk_push(stack.get(), context->certificate) <= 0) throw std::bad_alloc();
  }
  std::shared_ptr<X509_STORE> trusted = Trusted().Get();
  StoreCtxPtr ctx(Crypto().X509_STORE_CTX_new());
  if (!ctx) throw std::bad_alloc();
  if (Crypto().X509_STORE_CTX_init(ctx.get(), trusted.get(), certificate->certificate,
                                   reinterpret_cast<STACK_OF(X509)*>(stack.get())) != 1) {
    throw std::bad_alloc();
  }
  Crypto().X509_STORE_CTX_set_verify_cb(ctx.get(), RecordError);
  Crypto().X509_VERIFY_PARAM_set_depth(Crypto().X509_STORE_CTX_get0_param(ctx.get()),
                                       kMaxIntermediates);
  ChainErrors errors;
  errors.judgeEndLater = endTime != nullptr;
  errors.bits.assign(kMaxElements + 1, 0);  // nothing is allocated under OpenSSL
  {
    ScopedErrors scope(&errors);
    Crypto().X509_verify_cert(ctx.get());
  }
  Crypto().ERR_clear_error();

  auto chain = std::make_unique<CertChainContext>();
  chain->chains.emplace_back();
  CertSimpleChain& simple = chain->chains.front();
  const auto* built = reinterpret_cast<const OPENSSL_STACK*>(
      Crypto().X509_STORE_CTX_get0_chain(ctx.get()));
  const int count = built ? Crypto().sk_num(built) : 0;
  auto release = [&] {
    for (const CertChainElement& element : simple.elements) {
      CertFreeCertificateContext(element.certificate);
    }
  };
  try {
    for (int i = 0; i < count; ++i) {
      X509* x = static_cast<X509*>(Crypto().sk_value(built, i));
      const CertContext* context = ContextOf(x, certificate, untrusted);
      if (context == nullptr) continue;
      simple.elements.push_back({context, 0});
    }
    if (simple.elements.empty()) {
      simple.elements.push_back({CertDuplicateCertificateContext(certificate), 0});
    }
    for (std::size_t i = 0; i < simple.elements.size() && i < errors.bits.size(); ++i) {
      simple.elements[i].errorStatus |= errors.bits[i];
    }
    // Failures OpenSSL reports beyond the built chain belong to its last
    // certificate.
    for (std::size_t i = simple.elements.size(); i < errors.bits.size(); ++i) {
      simple.elements.back().errorStatus |= errors.bits[i];
    }
    // An issuer of the right name whose key identifier is not the one the
    // certificate names is no issuer to OpenSSL (one that matches is taken
    // and reported when it is no CA): one of them among the untrusted ones
    // that is no CA marks the chain as ending at an issuer in the wrong role.
    if (CertChainElement& last = simple.elements.back();
        last.errorStatus & kCertTrustIsPartialChain) {
      const X509_NAME* wanted = Crypto().X509_get_issuer_name(last.certificate->certificate);
      for (const CertContext* context : untrusted) {
        if (Crypto().X509_NAME_cmp(Crypto().X509_get_subject_name(context->certificate), wanted) == 0 &&
            Crypto().X509_check_ca(context->certificate) == 0) {
          last.errorStatus |= kCertTrustInvalidBasicConstraints;
        }
      }
    }
    if (endTime != nullptr &&
        (*endTime < certificate->notBefore || *endTime > certificate->notAfter)) {
      simple.elements.front().errorStatus |= kCertTrustIsNotTimeValid;
    }
    const auto distrusted = DistrustedCertificates();
    for (CertChainElement& element : simple.elements) {
      for (const auto& der : distrusted) {
        if (der == element.certificate->encoded) element.errorStatus |= kCertTrustIsExplicitDistrust;
      }
      simple.errorStatus |= element.errorStatus;
    }
  } catch (...) {
    release();
    throw;
  }
  chain->errorStatus = simple.errorStatus;
  chain->endExtendedKeyUsage =
      (Crypto().X509_get_extension_flags(certificate->certificate) & EXFLAG_XKUSAGE)
          ? Crypto().X509_get_extended_key_usage(certificate->certificate)
          : UINT32_MAX;
  return chain;
}

// The first element with one of `bits`, or -1.
std::int32_t ElementWith(const CertSimpleChain& chain, std::uint32_t bits) {
  for (std::size_t i = 0; i < chain.elements.size(); ++i) {
    if (chain.elements[i].errorStatus & bits) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace

bool CertGetCertificateChain(const void* engine, const CertContext* certificate,
                             const std::uint64_t* time, const CertStore* additionalStore,
                             const CertChainPara*, std::uint32_t flags, void*,
                             const CertChainContext** chain) noexcept {
  if (chain == nullptr) return FailWith(kErrorInvalidParameter);
  *chain = nullptr;
  if (engine != nullptr || certificate == nullptr) return FailWith(kErrorInvalidParameter);
  const bool atTime = (flags & kCertChainTimestampTime) != 0 && time != nullptr;
  try {
    *chain = Build(certificate, atTime ? time : nullptr, additionalStore).release();
    return true;
  } catch (const std::bad_alloc&) {
    return FailWith(kErrorNotEnoughMemory);
  }
}

void CertFreeCertificateChain(const CertChainContext* chain) noexcept {
  if (chain == nullptr) return;
  for (const CertSimpleChain& simple : chain->chains) {
    for (const CertChainElement& element : simple.elements) {
      CertFreeCertificateContext(element.certificate);
    }
  }
  delete chain;
}

bool CertVerifyCertificateChainPolicy(std::uintptr_t policy, const CertChainContext* chain,
                                      const CertChainPolicyPara*,
                                      CertChainPolicyStatus* status) noexcept {
  if (status == nullptr || chain == nullptr || chain->chains.empty() ||
      (policy != kCertChainPolicyAuthenticode && policy != kCertChainPolicyAuthenticodeTs)) {
    return FailWith(kErrorInvalidParameter);
  }
  const CertSimpleChain& simple = chain->chains.front();
  status->dwError = 0;
  status->lChainIndex = -1;
  status->lElementIndex = -1;
  static constexpr struct {
    std::uint32_t bits;
    std::uint32_t error;
  } kOrder[] = {
      {kCertTrustIsExplicitDistrust, 0x800B0111},
      {kCertTrustIsNotSignatureValid, 0x80096004},
      {kCertTrustInvalidBasicConstraints, 0x800B0103},
      {kCertTrustIsPartialChain, 0x800B010A},
      {kCertTrustIsUntrustedRoot, 0x800B0109},
      {kCertTrustPathLengthExceeded, 0x800B0104},
      {kCertTrustHasNotSupportedCriticalExt, 0x800B0105},
      {kCertTrustOtherError, 0x800B010B},
  };
  for (const auto& step : kOrder) {
    if (const std::int32_t element = ElementWith(simple, step.bits); element >= 0) {
      status->dwError = step.error;
      status->lChainIndex = 0;
      status->lElementIndex = element;
      return true;
    }
  }
  const std::uint32_t wanted =
      policy == kCertChainPolicyAuthenticode ? XKU_CODE_SIGN : XKU_TIMESTAMP;
  const bool hasUsage = chain->endExtendedKeyUsage != UINT32_MAX;
  // A time-stamping authority must say so; a code signer without the
  // extension may sign anything.
  if ((hasUsage && (chain->endExtendedKeyUsage & wanted) == 0) ||
      (!hasUsage && policy == kCertChainPolicyAuthenticodeTs)) {
    status->dwError = 0x800B0110;
    status->lChainIndex = 0;
    status->lElementIndex = 0;
    return true;
  }
  if (const std::int32_t element = ElementWith(simple, kCertTrustIsNotTimeValid); element >= 0) {
    status->dwError = 0x800B0101;
    status->lChainIndex = 0;
    status->lElementIndex = element;
  }
  return true;
}

}  // namespace zun::platform
