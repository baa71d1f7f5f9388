// The proxies and stubs of the proxy resolver and the mail sender, whose
// objects live in the host's process.
#pragma once

#include "remoting/source/core/creation_context.h"
#include "remoting/source/core/interface_bindings.h"
#include "zun/remoting/network_interfaces.h"

namespace zun::remoting {

namespace network_ps {
using namespace marshal;

using ResolverMethods =
    MethodTable<IProxyResolver,
                Method<&IProxyResolver::ResolveProxies, InRecord<Endpoint>, In<U32>,
                       InOut<RecordList<ProxySettings>>>,
                Method<&IProxyResolver::UpdateProxySettings, InOutRecord<ProxySettings>>>;

using MailMethods =
    MethodTable<IMailSender, Method<&IMailSender::SendMail, In<RecordList<Recipient>>,
                                    In<WideString>, In<WideString>, In<RecordList<Attachment>>>>;
}  // namespace network_ps

class ProxyResolverProxy final
    : public marshal::InterfaceProxy<ProxyResolverProxy, network_ps::ResolverMethods> {
 public:
  result_t ResolveProxies(const Endpoint* target, std::uint32_t value,
                          std::vector<ProxySettings>* proxies) noexcept override {
    return Call<0>(target, value, proxies);
  }
  result_t UpdateProxySettings(ProxySettings* settings) noexcept override {
    return Call<1>(settings);
  }
};

class MailSenderProxy final
    : public marshal::InterfaceProxy<MailSenderProxy, network_ps::MailMethods> {
 public:
  result_t SendMail(const std::vector<Recipient>& recipients, const wstring_t& first_text,
                    const wstring_t& second_text,
                    const std::vector<Attachment>& attachments) noexcept override {
    return Call<0>(recipients, first_text, second_text, attachments);
  }
};

extern const PSInterfaceEntry kProxyResolverEntry;
extern const PSInterfaceEntry kMailSenderEntry;

}  // namespace zun::remoting
