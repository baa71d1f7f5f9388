// Whether the certificate layer can work: every OpenSSL function it calls
// was found by the binding. Asked before the first call into the layer; the
// answer does not change during the life of the process.
#pragma once

namespace zun::platform {

bool TrustFunctionsAvailable() noexcept;

}  // namespace zun::platform
