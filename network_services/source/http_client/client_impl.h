// A client of either factory: its own proxy settings and prompt (plain
// kind), connection reuse, the TLS cipher list, and the requests it starts.
//
// Requests stay in the client's outstanding list from their start to their
// end; a client that goes away cancels those still running.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "network_services/source/http_client/factory_settings_holder.h"
#include "network_services/source/http_client/http_request.h"
#include "network_services/source/http_client/processor_facades.h"
#include "zun/network/http_client.h"
#include "zun/network/proxy_interfaces.h"
#include "zun/rtl/object.h"

namespace zun::http_client {

// What a factory hands each client it creates.
struct ClientParts {
  IObject* factory = nullptr;  // held for the client's life
  IProcessorFacade* processor = nullptr;
  IWorkerFacade* worker = nullptr;
  FactorySettingsHolder* holder = nullptr;  // plain kind; null for the proxy kind
  IProxySettingsProvider* provider = nullptr;  // proxy kind
  IProxyCredentials* credentials = nullptr;    // proxy kind, may be null
  std::uint32_t requester_id = 0;
};

class ClientImpl final : public ServiceObject<ClientImpl, IHttpClient, IHttpsCipherSettings> {
 public:
  ClientImpl(IServiceLocator* locator, const ClientParts& parts);
  ~ClientImpl();

  result_t SetProxySettings(const HttpProxySettings* settings) noexcept override;
  result_t GetProxySettings(HttpProxySettings* out) noexcept override;
  result_t SetCredentialsPrompt(IHttpProxyCredentialsPrompt* prompt) noexcept override;
  result_t SetConnectionReuse(std::uint8_t allow_reuse, std::uint32_t value) noexcept override;
  result_t SendRequest(const wstring_t& url, const HttpRequestParams* params,
                       const std::uint32_t* type, IIO* input, IIO* output,
                       HttpResponseParams* response) noexcept override;
  result_t CreateRequest(const wstring_t& url, const HttpRequestParams* params,
                         const std::uint32_t* type, IIO* input, IIO* output,
                         IHttpRequestCallback* callback, IHttpRequestHandle** handle) noexcept override;
  result_t SetCipherCombinations(const std::vector<HttpsEncryptionInfo>& combinations) noexcept override;

  // For the requests.
  InterfacePtr<IHttpProxyCredentialsPrompt> GetCredentialsPrompt();
  void AddOutstanding(HttpRequest* request);
  void RemoveOutstanding(HttpRequest* request);

 private:
  using RequestList = std::vector<InterfacePtr<HttpRequest>>;

  InterfacePtr<HttpRequest> MakeRequest(const wstring_t& url, const HttpRequestParams* params,
                                        const std::uint32_t* type, IIO* input, IIO* output,
                                        IHttpRequestCallback* callback);

  InterfacePtr<IObject> factory_;
  InterfacePtr<IProcessorFacade> processor_;
  InterfacePtr<IWorkerFacade> worker_;
  // Copy-on-write: the destructor cancels a snapshot outside the lock.
  std::mutex outstanding_lock_;
  std::shared_ptr<const RequestList> outstanding_ = std::make_shared<RequestList>();
  std::mutex lock_;
  InterfacePtr<FactorySettingsHolder> holder_;
  HttpProxySettings own_proxy_;
  bool own_proxy_set_ = false;
  InterfacePtr<IHttpProxyCredentialsPrompt> own_prompt_;
  bool own_prompt_set_ = false;
  InterfacePtr<IProxySettingsProvider> provider_;
  InterfacePtr<IProxyCredentials> credentials_;
  bool allow_reuse_ = true;
  std::uint32_t reuse_value_ = 0;  // kept, not used
  std::string cipher_list_;
  const std::uint32_t requester_id_;
};

}  // namespace zun::http_client
