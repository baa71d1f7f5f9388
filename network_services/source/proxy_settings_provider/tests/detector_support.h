// The detector's tests: a locator with a real thread manager (the
// detector's pool), an optional token provider that records what it is
// asked, and the sandbox set-up (dnsmasq with the WPAD name, python3's
// http.server over the test's scripts).
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "network_services/source/proxy_settings_provider/proxy_detector.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"
#include "platform/proxydetect/proxy_config.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/threads/thread_manager.h"

namespace zun::network_services::proxy::testing {

using zun::testing::StackObject;

// Records "user", "back" and each Apply in order.
class RecordingTokens final : public StackObject<ITokenProvider> {
 public:
  // Writes its name to the owner's log when applied. It keeps only the pointer to the name, so the
  // name must outlive it, as the literals below do.
  class Token final : public StackObject<IUserToken> {
   public:
    Token(RecordingTokens* owner, const char* name) : owner_(owner), name_(name) {}
    result_t Apply() override {
      owner_->Note(std::string("apply ") + name_);
      return results::kOk;
    }

   private:
    RecordingTokens* owner_;
    const char* name_;
  };

  result_t GetUserToken(IUserToken** out) override {
    // Fails before a token is handed out, so a refused request leaves no trace in the log.
    if (fail_user) return results::kAccessDenied;
    return user_.QueryInterface(IUserToken::kIid, reinterpret_cast<void**>(out));
  }
  result_t Reserved4() override { return results::kNotImplemented; }
  result_t Reserved5() override { return results::kNotImplemented; }
  result_t GetReturnToken(IUserToken** out) override {
    return back_.QueryInterface(IUserToken::kIid, reinterpret_cast<void**>(out));
  }
  void Note(const std::string& what) {
    // Guards log_ so that a token may be applied on another thread than the one that reads the
    // log.
    std::lock_guard guard(lock_);
    log_ += what + ";";
  }
  std::string log() {
    std::lock_guard guard(lock_);
    return log_;
  }
  bool fail_user = false;

 private:
  std::mutex lock_;
  std::string log_;
  // The tokens only store the owner's address here; they use it first in Apply, when the owner is
  // complete.
  Token user_{this, "user"};
  Token back_{this, "back"};
};

class DetectorLocator final : public StackObject<IServiceLocator> {
 public:
  DetectorLocator() {
    // The members are already initialized when this body runs, so the manager can get the
    // allocator and the tracer from this locator while it is being created.
    EXPECT_EQ(CreateObject(this, &manager_), results::kOk);
    const ThreadManagerSettings settings{16, 60000};
    EXPECT_EQ(manager_->Init(&settings), results::kOk);
  }
  ~DetectorLocator() {
    // A detector must be released before this point, since its pool comes from the manager. The
    // tests declare the Detector after the locator, so it is destroyed first.
    manager_->Shutdown();
    manager_->Release();
  }
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    if (iid == IThreadPoolFactory::kIid) return manager_->QueryInterface(iid, out);
    if (iid == ITokenProvider::kIid && tokens) return tokens->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }

  zun::testing::TestAllocator allocator;
  zun::testing::TestTracer tracer;
  // Not owned. While it is null, a request for the token provider ends in kNoInterface, which
  // makes the provider optional for a test.
  RecordingTokens* tokens = nullptr;

 private:
  services::ThreadManager* manager_ = nullptr;
};

// The list as "host:port;host:port".
inline std::string ListText(const ProxyList& list) {
  std::string text;
  for (const auto& p : list) {
    if (!text.empty()) text += ";";
    // Narrows each unit to one char, which keeps ASCII hosts intact. IPv6 hosts get no brackets:
    // host "::1" with port 8080 reads "::1:8080".
    for (char16_t c : p.proxyHost.view()) text.push_back(static_cast<char>(c));
    text += ":" + std::to_string(p.proxyPort);
  }
  return text;
}

struct Detector {
  explicit Detector(DetectorLocator& locator) {
    EXPECT_EQ(CreateObject(&locator, &object), results::kOk);
  }
  ~Detector() {
    if (object) object->Release();
  }
  std::string Ask(const char16_t* url, std::uint32_t timeout_ms = 0,
                  result_t expected = results::kOk) {
    ProxyList list;
    // The list is turned into text even when the call is expected to fail, so a test can also
    // check that a failed call left no proxies behind.
    EXPECT_EQ(object->GetProxy(wstring_t(url), proxy_type::HTTP, timeout_ms, &list), expected);
    return ListText(list);
  }
  ProxyDetector* object = nullptr;
};

// The sandbox of the detection tests: resolv.conf searches corp.test,
// dnsmasq answers wpad.corp.test with 127.0.0.1 and logs its queries, and
// http.server serves the test's scripts on 127.0.0.1:80 (WPAD's URL) and
// 127.0.0.1:8081.
struct DetectionSandbox {
  static zun::testing::NetworkSandboxOptions Options() {
    zun::testing::NetworkSandboxOptions options;
    options.resolv_conf = "nameserver 127.0.0.1\nsearch corp.test\n";
    return options;
  }

  explicit DetectionSandbox(zun::testing::NetworkSandbox& box) : box_(box) {
    www = box.directory() + "/www";
    ::mkdir(www.c_str(), 0755);
    dns = box.StartDnsmasq({"--host-record=wpad.corp.test,127.0.0.1", "--log-queries"});
    // Both servers share www, so a file written by Serve can be fetched through either port, and
    // Fetches adds up both logs.
    for (std::uint16_t port : {std::uint16_t{80}, std::uint16_t{8081}}) {
      std::string why;
      auto peer = box.StartPeer({"/usr/bin/python3", "-m", "http.server", std::to_string(port),
                                 "--bind", "127.0.0.1", "--directory", www},
                                "127.0.0.1", port, why);
      EXPECT_GE(peer.pid, 0) << why;
      web.push_back(peer);
    }
    ::unsetenv("http_proxy");
    ::unsetenv("https_proxy");
    ::unsetenv("HTTPS_PROXY");
    ::unsetenv("HTTP_PROXY");
    // These settings are set by a global function, not per detector, so they are reset here and in
    // the destructor. A test must set its own after it has built the sandbox.
    platform::SetProxyDetectSettings({});
  }
  ~DetectionSandbox() { platform::SetProxyDetectSettings({}); }

  void Serve(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before a detection can ask for it.
    std::ofstream(www + "/" + name, std::ios::binary) << text;
  }
  static std::string Returning(const std::string& answer) {
    // The answer goes into a quoted script string as it is, so it must hold no double quote or
    // backslash.
    return "function FindProxyForURL(url, host) { return \"" + answer + "\"; }\n";
  }
  // Requests for `path` in the web servers' logs.
  int Fetches(const std::string& path) {
    int n = 0;
    for (const auto& peer : web) {
      const std::string log = zun::testing::NetworkSandbox::ReadLog(peer);
      // Matches by prefix, so a longer path that begins with `path` counts too. A request for a
      // missing file is also counted, since the server logs its request line as well.
      for (std::size_t at = log.find("GET " + path); at != std::string::npos;
           at = log.find("GET " + path, at + 1))
        ++n;
    }
    return n;
  }
  // Queries dnsmasq logged for `name`.
  int Queries(const std::string& name) {
    const std::string log = zun::testing::NetworkSandbox::ReadLog(dns);
    int n = 0;
    // Counts IPv4 lookups only; AAAA queries are logged under another label. The match is a prefix
    // here too, but a name with its domain stays distinct: "n1.corp.test" does not match
    // "n10.corp.test".
    for (std::size_t at = log.find("query[A] " + name); at != std::string::npos;
         at = log.find("query[A] " + name, at + 1))
      ++n;
    return n;
  }

  std::string www;
  zun::testing::SandboxPeer dns;
  std::vector<zun::testing::SandboxPeer> web;

 private:
  zun::testing::NetworkSandbox& box_;
};

}  // namespace zun::network_services::proxy::testing
