/*
 * Creates servers and client sessions behind result codes. Construct initialises OpenSSL first;
 * each creation then checks its arguments, asks whether the needed OpenSSL functions were found,
 * and runs a throwing constructor inside GuardedCreation, which turns an exception into a result.
 */
#include "network_services/source/secure_logic/secure_logic_factory.h"

#include "platform/openssl/functions.h"
#include "network_services/source/secure_logic/construction_check.h"
#include "network_services/source/secure_logic/required_functions.h"
#include "network_services/source/secure_logic/secure_server.h"
#include "network_services/source/secure_logic/secure_session.h"
#include "zun/rtl/static_factory.h"

namespace zun::network_services::secure_logic {
namespace {

constexpr char kFactorySource[] = "secure_logic_factory";

// The factory's own argument checks.
void CheckArguments(const ObjectById& settings, const void* out) {
  // Thrown rather than returned, so that the guard around the caller traces it. The settings
  // constructors dereference this pointer without checking it again.
  if (!settings.object) throw CheckFailedException(kFactorySource, __LINE__);
  if (!out) throw CheckFailedException(kFactorySource, __LINE__);
}

}  // namespace

result_t SecureLogicFactory::Construct() noexcept {
  // Must come first: the call below goes through the very function that may not have been found.
  if (!LibraryInitFound()) return results::kNotSupported;
  return openssl::Ssl().SSL_library_init() == 1 ? results::kOk : results::kNotReady;
}

result_t SecureLogicFactory::CreateServer(const ObjectById& settings,
                                          ISecureServer** server) noexcept {
  return GuardedCreation(tracer(), [&]() -> result_t {
    CheckArguments(settings, server);
    // Answers before the constructor makes its first OpenSSL call. The out pointer is written just
    // after a constructor has finished, so a failure leaves it as it was.
    if (!ServerFunctionsFound()) return results::kNotSupported;
    *server = new SecureServer(settings, locator());
    return results::kOk;
  });
}

result_t SecureLogicFactory::CreateClientSession(const ObjectById& settings,
                                                 ISecureSession** session) noexcept {
  return GuardedCreation(tracer(), [&]() -> result_t {
    CheckArguments(settings, session);
    if (!ClientFunctionsFound()) return results::kNotSupported;
    *session = new SecureSession(settings, locator());
    return results::kOk;
  });
}

result_t GetSecureLogicFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetOnlyFactory<SecureLogicFactory>(class_id, factory);
}

}  // namespace zun::network_services::secure_logic
