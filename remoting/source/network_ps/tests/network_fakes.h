// Fake proxy resolver and mail sender behind the stubs: each keeps what it
// was given and answers what the test set. Header only.
#pragma once

#include <vector>

#include "zun/remoting/network_interfaces.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::remoting::testing {

inline ProxySettings Proxy(const char16_t* host, std::uint16_t port, const char16_t* user,
                           const char16_t* password, std::uint32_t type = 1) {
  ProxySettings proxy;
  proxy.proxyEndpoint.host = wstring_t(host);
  proxy.proxyEndpoint.prot = port;
  proxy.proxyAuth.username = wstring_t(user);
  proxy.proxyAuth.password = wstring_t(password);
  proxy.proxyType = type;
  return proxy;
}

// Answers ResolveProxies with `answer` (replacing the caller's list) and
// UpdateProxySettings by putting `new_auth` into the record.
class FakeProxyResolver final : public zun::testing::StackObject<IProxyResolver> {
 public:
  result_t ResolveProxies(const Endpoint* target, std::uint32_t value,
                          std::vector<ProxySettings>* proxies) override {
    if (!target || !proxies) return results::kInvalidArgument;
    ++resolves;
    seen_target = *target;
    seen_value = value;
    seen_proxies = *proxies;
    if (Failed(answer_code)) return answer_code;
    *proxies = answer;
    return answer_code;
  }
  result_t UpdateProxySettings(ProxySettings* settings) override {
    if (!settings) return results::kInvalidArgument;
    seen_update = *settings;
    settings->proxyAuth = new_auth;
    return answer_code;
  }

  std::vector<ProxySettings> answer;
  ProxyAuth new_auth;
  result_t answer_code = results::kOk;
  int resolves = 0;
  Endpoint seen_target;
  std::uint32_t seen_value = 0;
  std::vector<ProxySettings> seen_proxies;
  ProxySettings seen_update;
};

class FakeMailSender final : public zun::testing::StackObject<IMailSender> {
 public:
  result_t SendMail(const std::vector<Recipient>& recipients, const wstring_t& first_text,
                    const wstring_t& second_text,
                    const std::vector<Attachment>& attachments) override {
    ++sent;
    seen_recipients = recipients;
    seen_first = first_text;
    seen_second = second_text;
    seen_attachments = attachments;
    return answer_code;
  }

  result_t answer_code = results::kOk;
  int sent = 0;
  std::vector<Recipient> seen_recipients;
  wstring_t seen_first;
  wstring_t seen_second;
  std::vector<Attachment> seen_attachments;
};

}  // namespace zun::remoting::testing
