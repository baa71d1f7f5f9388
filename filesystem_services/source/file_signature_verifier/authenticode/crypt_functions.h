// The certificate layer as the signature processor reaches it: whether it is
// usable, decided once per process, and the releases of the layer's objects
// the processor holds.
#pragma once

#include "platform/trust/cert_chain.h"
#include "platform/trust/cert_context.h"
#include "zun/rtl/result.h"

namespace zun::filesystem_services::authenticode {

// True when every function the layer calls was found; decided once, under
// its own lock, and never retried.
bool LoadCryptFunctions() noexcept;

// 0, or the failure of the release (nothing is called when the layer is not
// usable). A null argument is an internal-check failure.
result_t FreeCertificateContext(const platform::CertContext* context) noexcept;
result_t CloseCertificateStore(platform::CertStore* store) noexcept;
void FreeCertificateChain(const platform::CertChainContext* chain) noexcept;

}  // namespace zun::filesystem_services::authenticode
