// The stand-in for a WinHTTP session used for proxy detection only: WPAD,
// the download of a PAC script and its run.
//
//   std::uint32_t error = 0;
//   auto session = ProxySession::Open(error);      // 126 without libcurl
//   session->GetProxyForUrl(request, info);
//
// A compiled script is kept per PAC URL until ForgetScripts (the WPAD check
// calls it every hour); one run at a time uses a script's heap; a script that
// hit its memory bound or a deadline is dropped. Any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/proxydetect/pac_script.h"

namespace zun::platform {

struct ProxyRequest {
  std::string url;   // ASCII
  std::string host;  // ASCII, as the script sees it
  // WPAD (true) or `config_url` (false).
  bool auto_detect = false;
  std::string config_url;
  // The caller's limit; 0 or 0xFFFFFFFF: none. The download gets at most
  // 10 s of it and the script's run at most 5 s of what remains.
  std::uint32_t timeout_ms = 0;
};

struct ProxyInfo {
  // "DIRECT" alone.
  bool no_proxy = false;
  // "h:p;h:p" of the answer's PROXY and HTTP entries; other kinds are left
  // out.
  std::string proxy;
};

class ProxySession {
 public:
  static constexpr std::uint32_t kFetchCapMs = 10000;
  static constexpr std::uint32_t kRunCapMs = 5000;
  static constexpr std::size_t kMaxScriptBytes = 1u << 20;

  // Null and 126 (module not found) when libcurl cannot be loaded.
  static std::unique_ptr<ProxySession> Open(std::uint32_t& error);

  // WPAD's URL (wpad.h).
  std::uint32_t DetectAutoProxyConfigUrl(std::string& url);

  // 0 and `info`; 12180 from WPAD, 12167 from the download, 12166 or 12002
  // from the script (pac_script.h). `why` tells what failed.
  std::uint32_t GetProxyForUrl(const ProxyRequest& request, ProxyInfo& info, std::string& why);

  void ForgetScripts();

  // The PAC answer in the session's form: "PROXY a:1; HTTP b:2; SOCKS c:3"
  // gives "a:1;b:2".
  static ProxyInfo ConvertAnswer(std::string_view answer);

  // The limits new scripts get (tests and the fuzz target lower them).
  void set_limits(const PacLimits& limits) { limits_ = limits; }

 private:
  ProxySession() = default;

  struct Cached {
    std::mutex lock;  // one run at a time
    std::unique_ptr<PacScript> script;
  };

  std::mutex lock_;
  std::map<std::string, std::shared_ptr<Cached>> scripts_;
  PacLimits limits_;
};

}  // namespace zun::platform
