// SecureServer: one TLS context with the server's certificate chain, its key
// and the rules for client certificates, from which it makes one server-side
// session per accepted connection. Immutable once built.
#pragma once

#include "network_services/source/secure_logic/ssl_holders.h"
#include "zun/network/secure_logic.h"
#include "zun/rtl/object.h"

namespace zun::network_services::secure_logic {

class SecureServer final : public HeapObject<SecureServer, ISecureServer> {
 public:
  // Throws CheckFailedException ("secure_session") for settings it refuses.
  // The settings' object is not null.
  SecureServer(const ObjectById& settings, IServiceLocator* locator);

  result_t CreateSession(ISecureSession** session) noexcept override;

 private:
  InterfacePtr<IServiceLocator> locator_;
  SslContextPtr context_;
  bool verify_peer_ = false;  // the context verifies clients
};

}  // namespace zun::network_services::secure_logic
