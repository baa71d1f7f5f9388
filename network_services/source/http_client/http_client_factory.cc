/*
 * Builds the two client factories and the clients they hand out. Construct gathers what a
 * factory's clients share, and CreateClient passes those objects to a new client as plain pointers
 * in a ClientParts, so Construct has to run first. The plain factory fills in the settings holder,
 * the one with a proxy side a provider and credentials instead. Failures during Construct are
 * thrown or returned inside Guarded, which yields the result code.
 */
#include "network_services/source/http_client/http_client_factory.h"

#include "network_services/source/http_client/client_impl.h"
#include "network_services/source/http_client/http_proxy_adapter.h"
#include "zun/remoting/network_interfaces.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/static_factory.h"

namespace zun::http_client {
namespace {

constexpr char kTag[] = "httpcli\t";

// Adopt takes over the reference that CreateObject handed out; the ordinary InterfacePtr
// constructor would add another, which nobody would release.
template <class T>
InterfacePtr<T> Make(IServiceLocator* locator) {
  T* made = nullptr;
  ZUN_THROW_IF_FAILED(CreateObject(locator, &made));
  return InterfacePtr<T>::Adopt(made);
}

result_t NewClient(IServiceLocator* locator, const ClientParts& parts, IHttpClient** out) {
  if (!ZUN_INTERNAL_CHECK(out != nullptr)) return results::kInvalidArgument;
  // Starts as null so that a creation that fails without storing anything gives the caller null.
  ClientImpl* client = nullptr;
  const result_t r = CreateObject(locator, &client, parts);
  *out = client;
  return r;
}

}  // namespace

result_t HttpClientFactory::Construct() {
  return Guarded(tracer(), kTag, [&] {
    holder_ = InterfacePtr<FactorySettingsHolder>::Adopt(new FactorySettingsHolder);
    processor_ = Make<ProcessorFacade>(locator());
    worker_ = Make<WorkerFacade>(locator());
    return results::kOk;
  });
}

result_t HttpClientFactory::CreateClient(IHttpClient** out) noexcept {
  ClientParts parts;
  parts.factory = AsObject();
  parts.processor = processor_.get();
  parts.worker = worker_.get();
  parts.holder = holder_.get();
  parts.requester_id = kClassId;
  return NewClient(locator(), parts, out);
}

result_t HttpClientFactory::SetProxySettings(const HttpProxySettings* settings) noexcept {
  if (!ZUN_INTERNAL_CHECK(settings != nullptr)) return results::kInvalidArgument;
  return Guarded(tracer(), kTag, [&] {
    holder_->SetProxySettings(*settings);
    return results::kOk;
  });
}

result_t HttpClientFactory::SetCredentialsPrompt(IHttpProxyCredentialsPrompt* prompt) noexcept {
  holder_->SetCredentialsPrompt(prompt);
  return results::kOk;
}

result_t HttpClientFactoryWithProxy::Construct() {
  return Guarded(tracer(), kTag, [&]() -> result_t {
    // A provider counts as found only when the lookup succeeds and yields an object; a success
    // with a null pointer takes the adapter branch too.
    if (!Failed(locator()->GetInterface(IProxySettingsProvider::kIid, 0, provider_.OutVoid())) &&
        provider_) {
      if (Failed(locator()->GetInterface(IProxyCredentials::kIid, 0, credentials_.OutVoid())))
        credentials_.reset();
    } else {
      provider_.reset();
      InterfacePtr<IProxyResolver> resolver;
      if (const result_t r = locator()->GetInterface(IProxyResolver::kIid, 0, resolver.OutVoid());
          Failed(r))
        return r;
      HttpProxyAdapter* adapter = nullptr;
      ZUN_THROW_IF_FAILED(CreateObject(locator(), &adapter, resolver.get()));
      provider_ = InterfacePtr<IProxySettingsProvider>::Adopt(adapter);
      // One adapter plays both roles. provider_ adopted the creation reference, so credentials_
      // must take a reference of its own.
      credentials_ = InterfacePtr<IProxyCredentials>(adapter);
    }
    processor_ = Make<ProcessorFacade>(locator());
    worker_ = Make<WorkerFacade>(locator());
    return results::kOk;
  });
}

result_t HttpClientFactoryWithProxy::CreateClient(IHttpClient** out) noexcept {
  // Clients created without a requester id carry the factory's own class id.
  return CreateClient(kClassId, out);
}

result_t HttpClientFactoryWithProxy::CreateClient(std::uint32_t requester_id, IHttpClient** out) noexcept {
  ClientParts parts;
  parts.factory = AsObject();
  parts.processor = processor_.get();
  parts.worker = worker_.get();
  parts.provider = provider_.get();
  parts.credentials = credentials_.get();
  parts.requester_id = requester_id;
  return NewClient(locator(), parts, out);
}

result_t GetHttpClientFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<HttpClientFactory, HttpClientFactoryWithProxy>(class_id, factory);
}

}  // namespace zun::http_client
