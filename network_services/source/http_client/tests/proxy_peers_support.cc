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

namespace zun::http_client::testing {
namespace {

zun::testing::SandboxPeer Start(zun::testing::NetworkSandbox& box,
                                const std::vector<std::string>& argv, int port) {
  std::string why;
  auto peer = box.StartPeer(argv, "127.0.0.1", static_cast<std::uint16_t>(port), why);
  EXPECT_NE(peer.pid, -1) << why;
  return peer;
}

}  // namespace

zun::testing::SandboxPeer StartNginx(zun::testing::NetworkSandbox& box,
                                     const zun::testing::Identity& leaf) {
  const std::string dir = box.directory() + "/nginx";
  ::mkdir(dir.c_str(), 0755);
  ::mkdir((dir + "/www").c_str(), 0755);
  std::ofstream(dir + "/www/index.html") << kNginxBody;
  std::ofstream(dir + "/nginx.conf")
      << "daemon off;\nmaster_process off;\npid " << dir << "/nginx.pid;\n"
      << "error_log " << dir << "/error.log;\n"
      << "events { worker_connections 64; }\n"
      << "http {\n  access_log off;\n"
      << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir << "/proxy;\n"
      << "  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir << "/uwsgi;\n"
      << "  scgi_temp_path " << dir << "/scgi;\n"
      << "  server {\n    listen 127.0.0.1:" << kNginxHttpPort << ";\n"
      << "    listen 127.0.0.1:" << kNginxHttpsPort << " ssl;\n"
      << "    ssl_certificate " << leaf.cert_pem << ";\n    ssl_certificate_key " << leaf.key_pem
      << ";\n    root " << dir << "/www;\n  }\n}\n";
  return Start(box,
               {"/usr/sbin/nginx", "-p", dir, "-e", dir + "/error.log", "-c", dir + "/nginx.conf"},
               kNginxHttpsPort);
}

zun::testing::SandboxPeer StartTinyproxy(zun::testing::NetworkSandbox& box) {
  const std::string conf = box.directory() + "/tinyproxy.conf";
  std::ofstream(conf) << "Port " << kTinyproxyPort << "\nListen 127.0.0.1\nTimeout 30\n"
                      << "MaxClients 20\nAllow 127.0.0.1\nBasicAuth " << kProxyUser << " "
                      << kProxyPassword << "\nConnectPort " << kNginxHttpsPort << "\n";
  return Start(box, {"/usr/bin/tinyproxy", "-d", "-c", conf}, kTinyproxyPort);
}

zun::testing::SandboxPeer StartSquid(zun::testing::NetworkSandbox& box) {
  // squid drops to its own user: its files must be readable by it.
  const std::string dir = box.directory() + "/squid";
  ::mkdir(dir.c_str(), 0777);
  ::chmod(dir.c_str(), 0777);
  const std::string passwords = dir + "/passwd";
  if (!zun::testing::Run("printf '%s:%s\\n' " + std::string(kProxyUser) +
                         " \"$(openssl passwd -1 " + kProxyPassword + ")\" > " + passwords)) {
    ADD_FAILURE() << "no password file";
    return {};
  }
  ::chmod(passwords.c_str(), 0644);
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

zun::testing::SandboxPeer StartScript(zun::testing::NetworkSandbox& box, const std::string& name,
                                      const std::string& script, int port) {
  const std::string path = box.directory() + "/" + name;
  std::ofstream(path) << script;
  return Start(box, {"/usr/bin/python3", path}, port);
}

result_t SettingsTracer::QueryInterface(iid_t iid, void** out) {
  if (iid == 0 || iid == ITracer::kIid) {
    *out = static_cast<ITracer*>(this);
  } else if (iid == ITracerSettings::kIid) {
    *out = static_cast<ITracerSettings*>(this);
  } else {
    *out = nullptr;
    return results::kNoInterface;
  }
  return results::kOk;
}

result_t MemoryStream::Read(void* buffer, std::uint32_t count, std::uint32_t* done) {
  const std::size_t n = std::min<std::size_t>(count, data_.size() - std::min(position_, data_.size()));
  if (n) std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  *done = static_cast<std::uint32_t>(n);
  return results::kOk;
}

result_t MemoryStream::Write(const void* buffer, std::uint32_t count, std::uint32_t* done) {
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  *done = count;
  return results::kOk;
}

result_t MemoryStream::Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) {
  const std::int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : data_.size();
  if (origin > 2 || base + distance < 0) return results::kInvalidArgument;
  position_ = static_cast<std::size_t>(base + distance);
  if (position) *position = position_;
  return results::kOk;
}

result_t MemoryStream::GetPosition(std::uint64_t* position) {
  *position = position_;
  return results::kOk;
}

result_t MemoryStream::GetSize(std::uint64_t* size) {
  *size = data_.size();
  return results::kOk;
}

result_t MemoryStream::SetSize(std::uint64_t size) {
  data_.resize(size);
  return results::kOk;
}

Outcome Transfer(const std::u16string& url, const ProxyRecord& proxy,
                 const HttpRequestParams& params, std::uint32_t type, IIO* input, IIO* output,
                 ITracer* tracer) {
  Outcome outcome;
  const wstring_t target(url);
  ResponseHeaders headers;
  DebugTarget debug{tracer, 1};
  EasyInputs in;
  in.url = &target;
  in.params = &params;
  in.type = type;
  in.input = input;
  in.output = output;
  in.headers = &headers;
  in.debug = &debug;
  EasyHandle easy;
  if (const result_t r = SetUpEasy(in, easy); Failed(r)) return outcome.result = r, outcome;
  ProxyRecord copy = proxy;
  ApplyUrlAndProxy(easy.get(), std::string(url.begin(), url.end()), copy);
  TransferProcessor processor(tracer, nullptr);
  std::thread loop([&] { processor.Run(); });
  auto* done = new RecordedCompletion;
  outcome.result = processor.AddRequest(done, easy.get());
  if (!Failed(outcome.result)) outcome.result = done->Await();
  outcome.status = done->status;
  processor.Stop();
  loop.join();
  done->Release();
  outcome.headers = headers.items;
  return outcome;
}

}  // namespace zun::http_client::testing
