// The proxy settings provider through the module, without a detector (the
// host maps none: WPAD would ask the machine's resolver): http://192.0.2.10/
// in mode 0 (direct: an empty list) and in mode 1 with the default proxy
// 127.0.0.1:3128 (that proxy). The proxy is used for local addresses too, so
// that the answer does not depend on the machine's own networks.
#include <cstdio>
#include <string>

#include "host/steps.h"
#include "zun/network/proxy_interfaces.h"

namespace zunhost {

void ProxyRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* provider = Create<zun::IProxySettingsProvider>(
      module, services, steps, zun::class_ids::kProxySettingsProvider,
      "create the proxy settings provider (0x38255634)");
  if (!provider) return;
  zun::IProxySettingsProviderConfig* config = nullptr;
  if (steps.Check("its configuration interface",
                  provider->QueryInterface(zun::IProxySettingsProviderConfig::kIid,
                                           reinterpret_cast<void**>(&config)))) {
    zun::proxy_provider::ProxySettingsProviderSettings settings;
    config->GetSettings(&settings);
    const zun::wstring_t target(u"http://192.0.2.10/");
    for (std::uint32_t mode : {0u, 1u}) {
      settings.mode = mode;
      settings.defaultProxy.proxyHost = u"127.0.0.1";
      settings.defaultProxy.proxyPort = 3128;
      settings.useProxyForLocalAddresses = true;
      zun::ProxyList list;
      zun::result_t r = config->SetSettings(&settings);
      if (zun::Succeeded(r)) r = provider->GetProxySettings(target, zun::proxy_type::HTTP, 1000, &list);
      std::string answer;
      for (const auto& proxy : list) {
        if (!answer.empty()) answer += ";";
        for (char16_t c : proxy.proxyHost.view()) answer.push_back(static_cast<char>(c));
        answer += ":" + std::to_string(proxy.proxyPort);
      }
      const std::string expected = mode == 0 ? "" : "127.0.0.1:3128";
      const std::string step = "proxies for http://192.0.2.10/ in mode " + std::to_string(mode);
      if (steps.Check(step.c_str(), r))
        steps.Check(("  are \"" + expected + "\"").c_str(),
                    answer == expected ? zun::results::kOk : zun::results::kNotMatched);
      std::printf("       \"%s\"\n", answer.c_str());
    }
    config->Release();
  }
  provider->Release();
  steps.Check("module may unload after the proxy settings provider", module.can_unload());
}

}  // namespace zunhost
