#include "platform/proxydetect/wpad.h"

#include <libpsl.h>

#include "platform/nslookup/name_service_lookup.h"
#include "platform/proxydetect/pac_script.h"
#include "platform/proxydetect/proxy_config.h"
#include "platform/resolvconf/resolvconf.h"

namespace zun::platform {
namespace {

const psl_ctx_t* PublicSuffixes() {
  // The system's list (Debian publicsuffix) when it loads, else libpsl's own.
  static const psl_ctx_t* const context = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return context;
}

}  // namespace

bool IsWpadDomainAllowed(std::string_view domain) {
  if (domain.empty() || domain.front() == '.' || domain.back() == '.') return false;
  const psl_ctx_t* suffixes = PublicSuffixes();
  if (!suffixes) return false;
  const std::string text(domain);
  return !psl_is_public_suffix2(suffixes, text.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE);
}

std::uint32_t DetectAutoProxyConfigUrl(std::string& url) {
  url.clear();
  std::string domain = GetProxyDetectSettings().wpad_domain;
  if (domain.empty()) {
    NetworkParams params;
    GetNetworkParams(params);  // 232 without servers still gives the domain
    domain = params.domain;
  }
  for (char& c : domain) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!domain.empty() && domain.back() == '.') domain.pop_back();
  if (!IsWpadDomainAllowed(domain)) return kErrorAutodetectionFailed;
  const std::string name = "wpad." + domain;
  NameServiceLookup lookup;
  if (NameServiceLookup::Begin(NameServiceClass::kHostAddressByName, name, lookup) != 0)
    return kErrorAutodetectionFailed;
  NameServiceResultSet set;
  if (lookup.Next(set) != 0 || set.addresses.empty()) return kErrorAutodetectionFailed;
  url = "http://" + name + "/wpad.dat";
  return 0;
}

}  // namespace zun::platform
