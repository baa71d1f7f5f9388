// The defaults a plain client factory shares with its clients: the proxy
// settings and the credentials prompt of every client that has not set its
// own. Writers are the factory's set operations, readers the clients.
#pragma once

#include <mutex>
#include <shared_mutex>

#include "zun/network/http_client.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"

namespace zun::http_client {

class FactorySettingsHolder final : public HeapObject<FactorySettingsHolder, IObject> {
 public:
  void SetProxySettings(const HttpProxySettings& settings) {
    std::unique_lock guard(lock_);
    proxy_ = settings;
  }
  HttpProxySettings GetProxySettings() const {
    std::shared_lock guard(lock_);
    return proxy_;
  }
  void SetCredentialsPrompt(IHttpProxyCredentialsPrompt* prompt) {
    std::unique_lock guard(lock_);
    prompt_ = InterfacePtr<IHttpProxyCredentialsPrompt>(prompt);
  }
  InterfacePtr<IHttpProxyCredentialsPrompt> GetCredentialsPrompt() const {
    std::shared_lock guard(lock_);
    return prompt_;
  }

 private:
  HttpProxySettings proxy_;
  InterfacePtr<IHttpProxyCredentialsPrompt> prompt_;
  mutable std::shared_mutex lock_;
};

}  // namespace zun::http_client
