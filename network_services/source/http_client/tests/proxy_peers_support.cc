/*
 * Runs proxies inside a sandbox, plays the proxy settings and credentials services for a client,
 * and drives single transfers without a client. The proxy starters write their files into the
 * sandbox directory first and then share one helper that launches the process and reports a failed
 * start to the test. ScriptedProxies answers from fields the test fills in, and records updates
 * and prompts under its lock because requests may call it from other threads. Transfer uses none
 * of that: it takes its proxy directly, runs a processor on a thread of its own and blocks until
 * the result is in.
 */
#include "network_services/source/http_client/tests/proxy_peers_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "network_services/source/http_client/tests/peers_support.h"
#include "network_services/source/http_client/transfer_processor.h"
#include "network_services/testing/test_pki/test_pki.h"

namespace zun::http_client::testing {
namespace {

// A failed start is a non-fatal test failure and the peer still comes back, with pid -1, so
// callers have to check for failure before they use it.
zun::testing::SandboxPeer Start(zun::testing::NetworkSandbox& box,
                                const std::vector<std::string>& argv, int port) {
  std::string why;
  auto peer = box.StartPeer(argv, "127.0.0.1", static_cast<std::uint16_t>(port), why);
  EXPECT_NE(peer.pid, -1) << why;
  return peer;
}

}  // namespace

zun::testing::SandboxPeer StartTinyproxy(zun::testing::NetworkSandbox& box) {
  const std::string conf = box.directory() + "/tinyproxy.conf";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the proxy reads it. ConnectPort admits 8443 alone: a CONNECT to 8444 is refused.
  std::ofstream(conf) << "Port " << kTinyproxyPort << "\nListen 127.0.0.1\nTimeout 30\n"
                      << "MaxClients 20\nAllow 127.0.0.1\nBasicAuth " << kProxyUser << " "
                      << kProxyPassword << "\nConnectPort " << kNginxTlsPort << "\n";
  return Start(box, {"/usr/bin/tinyproxy", "-d", "-c", conf}, kTinyproxyPort);
}

// The directory is given its mode twice because mkdir's mode is reduced by the umask, while
// chmod's is not.
zun::testing::SandboxPeer StartSquid(zun::testing::NetworkSandbox& box) {
  // squid drops to its own user: its files must be readable by it.
  const std::string dir = box.directory() + "/squid";
  ::mkdir(dir.c_str(), 0777);
  ::chmod(dir.c_str(), 0777);
  const std::string passwords = dir + "/passwd";
  // The shell sees the user and the password unquoted, so both constants must stay free of spaces
  // and shell metacharacters. The file holds a hash, the form basic_ncsa_auth checks against.
  if (!zun::testing::Run("printf '%s:%s\\n' " + std::string(kProxyUser) +
                         " \"$(openssl passwd -1 " + kProxyPassword + ")\" > " + passwords)) {
    ADD_FAILURE() << "no password file";
    return {};
  }
  ::chmod(passwords.c_str(), 0644);
  // The first matching http_access rule decides, so `allow authed` has to stand before `deny all`.
  // Caching is denied so that answers come from the origin, and the zero shutdown lifetime keeps
  // squid from waiting for open connections when it is stopped.
  std::ofstream(dir + "/squid.conf")
      << "http_port 127.0.0.1:" << kSquidPort << "\npid_filename " << dir << "/squid.pid\n"
      << "cache_log /dev/null\naccess_log none\ncache deny all\ncoredump_dir " << dir << "\n"
      << "visible_hostname proxy.test\nshutdown_lifetime 0 seconds\n"
      << "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\nauth_param ntlm children 2\n"
      << "auth_param basic program /usr/lib/squid/basic_ncsa_auth " << passwords << "\n"
      << "auth_param basic children 2\n"
      << "acl authed proxy_auth REQUIRED\nhttp_access allow authed\nhttp_access deny all\n";
  // Its shared memory segments are named after the service: one name per
  // run, so that runs side by side do not meet.
  return Start(box,
               {"/usr/sbin/squid", "-N", "-n", "zuntest" + std::to_string(::getpid()), "-f",
                dir + "/squid.conf"},
               kSquidPort);
}

// The port is only what the start waits for; it is not passed to the script, which has to listen
// on the same number itself. Reusing a name overwrites the earlier script.
zun::testing::SandboxPeer StartScript(zun::testing::NetworkSandbox& box, const std::string& name,
                                      const std::string& script, int port) {
  const std::string path = box.directory() + "/" + name;
  std::ofstream(path) << script;
  return Start(box, {"/usr/bin/python3", path}, port);
}

// Both answers are members of this object, so it has to outlive every client that obtained them.
result_t ScriptedProxies::GetInterface(iid_t iid, std::uint32_t, void** out) {
  if (iid == IProxySettingsProvider::kIid) return provider_.QueryInterface(iid, out);
  if (iid == IProxyCredentials::kIid) return credentials_.QueryInterface(iid, out);
  *out = nullptr;
  return results::kNoInterface;
}

result_t ScriptedProxies::Provider::GetProxySettings(const wstring_t&, std::uint32_t,
                                                     std::uint32_t, ProxyList* out) {
  *out = owner.list;
  return results::kOk;
}

result_t ScriptedProxies::Provider::UpdateProxyAuthentication(
    const wstring_t&, const proxy_provider::ProxySettings& proxy) {
  std::lock_guard guard(owner.lock);
  owner.updates.push_back(proxy);
  return results::kOk;
}

result_t ScriptedProxies::Credentials::RequestCredentials(proxy_provider::ProxySettings* proxy) {
  std::lock_guard guard(owner.lock);
  // Counted before the check for a user, so refused prompts are included.
  ++owner.prompts;
  if (owner.user.empty()) return results::kNotSupported;
  // Each byte becomes one UTF-16 unit, which is right for ASCII only.
  proxy->proxyAuth.userName = wstring_t(std::u16string(owner.user.begin(), owner.user.end()));
  proxy->proxyAuth.password =
      wstring_t(std::u16string(owner.password.begin(), owner.password.end()));
  return results::kOk;
}

proxy_provider::ProxySettings ScriptedProxies::Entry(int port, std::uint32_t auth_type,
                                                     const std::string& user,
                                                     const std::string& password,
                                                     const char16_t* host) {
  proxy_provider::ProxySettings entry;
  entry.proxyHost = wstring_t(host);
  entry.proxyPort = static_cast<std::uint16_t>(port);
  entry.proxyType = 1;
  entry.proxyAuth.authType = auth_type;
  entry.proxyAuth.userName = wstring_t(std::u16string(user.begin(), user.end()));
  entry.proxyAuth.password = wstring_t(std::u16string(password.begin(), password.end()));
  return entry;
}

Outcome Transfer(const std::u16string& url, const ProxyRecord& proxy,
                 const HttpRequestParams& params, std::uint32_t type, IIO* input, IIO* output,
                 ITracer* tracer) {
  Outcome outcome;
  const wstring_t target(url);
  ResponseHeaders headers;
  DebugTarget debug{tracer, 1};
  // These inputs point at locals declared above the easy handle, so they are destroyed after it.
  EasyInputs in;
  in.url = &target;
  in.params = &params;
  in.type = type;
  in.input = input;
  in.output = output;
  in.headers = &headers;
  in.debug = &debug;
  EasyHandle easy;
  // A failed set-up returns before any thread exists, with status 0 and no headers.
  if (const result_t r = SetUpEasy(in, easy); Failed(r)) return outcome.result = r, outcome;
  ProxyRecord copy = proxy;
  ApplyUrlAndProxy(easy.get(), std::string(url.begin(), url.end()), copy);
  TransferProcessor processor(tracer, nullptr);
  // From here to the join there must be no early return: destroying a joinable std::thread
  // terminates the program.
  std::thread loop([&] { processor.Run(); });
  auto* done = new RecordedCompletion;
  outcome.result = processor.AddRequest(done, easy.get());
  // A request that was not accepted is not waited for; its error is returned at once and the
  // status stays 0.
  if (!Failed(outcome.result)) outcome.result = done->Await();
  outcome.status = done->status;
  // Stopping and joining come before the headers are copied, so the loop thread can no longer be
  // writing them.
  processor.Stop();
  loop.join();
  done->Release();
  outcome.headers = headers.items;
  return outcome;
}

}  // namespace zun::http_client::testing
