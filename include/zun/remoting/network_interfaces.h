// The proxy resolver and the mail sender: services of the host, implemented
// in another process, whose calls this module carries (remoting). The
// module's HTTP client asks its service locator for IProxyResolver.
//
// The proxies and stubs of both come from the proxy/stub factory table of
// class 0x3d9491cc, which a host registers with its proxy/stub factory
// registry; the descriptors of the proxy records must be known to the
// serializers of both sides (the module metainfo table, class 0xb25dc118,
// zun/remoting/module_metainfo_table.h).
#pragma once

#include <cstdint>
#include <vector>

#include "zun/network/mail_message.h"
#include "zun/network/proxy_settings.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

struct IProxyResolver : IObject {
  static constexpr iid_t kIid = 0xdd4c14c3;
  // The proxies to use for `target`, in the order of preference: the
  // resolver replaces `proxies`, which may come with what the caller knows
  // already. What `value` selects belongs to the resolver.
  virtual result_t ResolveProxies(const Endpoint* target, std::uint32_t value,
                                  std::vector<ProxySettings>* proxies) = 0;
  // Hands over a proxy's settings (the credentials that worked, say); the
  // resolver may change the record, and the caller gets it back changed.
  virtual result_t UpdateProxySettings(ProxySettings* settings) = 0;

 protected:
  ~IProxyResolver() = default;
};

struct IMailSender : IObject {
  static constexpr iid_t kIid = 0x5488d38a;
  // Sends one message; only the result comes back. What the two texts stand
  // for belongs to the sender.
  virtual result_t SendMail(const std::vector<Recipient>& recipients, const wstring_t& first_text,
                            const wstring_t& second_text,
                            const std::vector<Attachment>& attachments) = 0;

 protected:
  ~IMailSender() = default;
};

namespace class_ids {
// The proxy/stub factory table of IMailSender and IProxyResolver.
inline constexpr clsid_t kProxyMailPSFactoryTable = 0x3d9491cc;
}  // namespace class_ids

}  // namespace zun
