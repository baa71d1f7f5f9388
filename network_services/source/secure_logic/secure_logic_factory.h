// SecureLogicFactory (class 0xd7eb7d14): makes TLS servers and client
// sessions. Each creation of a factory runs SSL_library_init.
#pragma once

#include "zun/network/secure_logic.h"
#include "zun/rtl/object.h"

namespace zun::network_services::secure_logic {

class SecureLogicFactory final : public ServiceObject<SecureLogicFactory, ISecureLogicFactory> {
 public:
  static constexpr clsid_t kClassId = class_ids::kSecureLogicFactory;

  explicit SecureLogicFactory(IServiceLocator* locator) : ServiceObject(locator) {}
  // SSL_library_init: 0x80000063 when it fails, 0x80000042 when it is missing.
  result_t Construct() noexcept;

  result_t CreateServer(const ObjectById& settings, ISecureServer** server) noexcept override;
  result_t CreateClientSession(const ObjectById& settings,
                               ISecureSession** session) noexcept override;
};

// The component's factory getter: 0 and the static factory for 0xd7eb7d14,
// 0x80000043 and null for any other id.
result_t GetSecureLogicFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::network_services::secure_logic
