// The two client factories and the component's getter.
//   - HttpClientFactory (0x69dcd555): clients take the factory's default
//     proxy settings and prompt, or their own;
//   - HttpClientFactoryWithProxy (0x5284bbc5): clients ask the locator's
//     proxy settings provider, or the host's proxy resolver through an
//     adapter, for every request.
// Each factory owns a processor facade (the processing thread and libcurl's
// global state) and a worker facade, shared by all its clients.
#pragma once

#include "network_services/source/http_client/factory_settings_holder.h"
#include "network_services/source/http_client/processor_facades.h"
#include "zun/network/http_client.h"
#include "zun/network/proxy_interfaces.h"
#include "zun/rtl/object.h"
#include "zun/system/shutdown.h"

namespace zun::http_client {

class HttpClientFactory final
    : public ServiceObject<HttpClientFactory, IHttpClientFactory, IShutdown> {
 public:
  static constexpr clsid_t kClassId = class_ids::kHttpClientFactory;

  explicit HttpClientFactory(IServiceLocator* locator) : ServiceObject(locator) {}
  result_t Construct();

  result_t CreateClient(IHttpClient** out) noexcept override;
  result_t SetProxySettings(const HttpProxySettings* settings) noexcept override;
  result_t SetCredentialsPrompt(IHttpProxyCredentialsPrompt* prompt) noexcept override;
  result_t Shutdown() noexcept override { return results::kOk; }

 private:
  InterfacePtr<FactorySettingsHolder> holder_;
  InterfacePtr<ProcessorFacade> processor_;
  InterfacePtr<WorkerFacade> worker_;
};

class HttpClientFactoryWithProxy final
    : public ServiceObject<HttpClientFactoryWithProxy, IHttpClientFactory, IHttpClientFactoryEx,
                           IShutdown> {
 public:
  static constexpr clsid_t kClassId = class_ids::kHttpClientFactoryWithProxy;

  explicit HttpClientFactoryWithProxy(IServiceLocator* locator) : ServiceObject(locator) {}
  // The locator's IProxySettingsProvider, else an adapter over its
  // IProxyResolver; without either, the failed lookup's code.
  result_t Construct();

  result_t CreateClient(IHttpClient** out) noexcept override;
  result_t CreateClient(std::uint32_t requester_id, IHttpClient** out) noexcept override;
  result_t SetProxySettings(const HttpProxySettings*) noexcept override { return results::kInvalidState; }
  result_t SetCredentialsPrompt(IHttpProxyCredentialsPrompt*) noexcept override {
    return results::kInvalidState;
  }
  result_t Shutdown() noexcept override { return results::kOk; }

 private:
  InterfacePtr<IProxySettingsProvider> provider_;
  InterfacePtr<IProxyCredentials> credentials_;
  InterfacePtr<ProcessorFacade> processor_;
  InterfacePtr<WorkerFacade> worker_;
};

// 0 and the static factory for 0x69dcd555 and 0x5284bbc5, 0x80000043 and
// null for any other id.
result_t GetHttpClientFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::http_client
