/*
 * Probes the certificate layer once per process and guards its release calls with that answer. The
 * first caller of LoadCryptFunctions takes the lock and stores the outcome, and later callers read
 * the atomic without locking. The free and close functions ask it before they touch the layer, so
 * an unusable layer gives a failure or, for chains, no action.
 */
#include "filesystem_services/source/file_signature_verifier/authenticode/crypt_functions.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/check/internal_check.h"
#include "platform/trust/trust_functions.h"
#include "zun/rtl/win32_result.h"

namespace zun::filesystem_services::authenticode {
namespace {

enum LoadState : std::uint32_t { kNotTried = 0, kLoaded = 1, kFailed = 2 };

// Moves once from kNotTried to kLoaded or kFailed and then stays, so a failed probe is final for
// the process.
std::atomic<std::uint32_t> g_state{kNotTried};
std::mutex g_lock;

}  // namespace

bool LoadCryptFunctions() noexcept {
  if (const std::uint32_t state = g_state.load(std::memory_order_acquire); state != kNotTried) {
    return state == kLoaded;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  // Checked again because another thread may have finished the probe while this one waited for the
  // lock; relaxed order is enough under the mutex.
  if (g_state.load(std::memory_order_relaxed) == kNotTried) {
    g_state.store(platform::TrustFunctionsAvailable() ? kLoaded : kFailed,
                  std::memory_order_release);
  }
  return g_state.load(std::memory_order_relaxed) == kLoaded;
}

result_t FreeCertificateContext(const platform::CertContext* context) noexcept {
  if (!ZUN_INTERNAL_CHECK(context != nullptr)) return results::kInvalidArgument;
  if (LoadCryptFunctions() && platform::CertFreeCertificateContext(context)) return results::kOk;
  return FailureFromLastError();
}

result_t CloseCertificateStore(platform::CertStore* store) noexcept {
  if (!ZUN_INTERNAL_CHECK(store != nullptr)) return results::kInvalidArgument;
  if (LoadCryptFunctions() && platform::CertCloseStore(store, platform::kCertCloseStoreForceFlag)) {
    return results::kOk;
  }
  return FailureFromLastError();
}

void FreeCertificateChain(const platform::CertChainContext* chain) noexcept {
  if (chain != nullptr && LoadCryptFunctions()) platform::CertFreeCertificateChain(chain);
}

}  // namespace zun::filesystem_services::authenticode
