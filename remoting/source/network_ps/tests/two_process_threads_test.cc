// The proxy resolver of another process, over the host's transport: the
// child process offers its resolver through its root locator, this process
// reaches it through the remote service locator (handle 1) and calls it
// through the module's proxies. Each process's root is a host-like locator
// whose proxy/stub registry gets the table of class 0x3d9491cc through the
// host's glue (RegisterProxyStubTable).
//
// Each test forks first, while this process runs one thread. The child
// checks what reached its resolver and answers through its exit code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "host/remote/proxy_stub_table.h"
#include "host/remote/side.h"
#include "host/transport/connection.h"
#include "remoting/source/network_ps/proxy_mail_metainfo_getter.h"
#include "remoting/source/network_ps/tests/network_fakes.h"
#include "remoting/source/network_ps/tests/network_ps_services.h"
#include "zun/rtl/live_objects.h"

namespace zun::remoting::testing {
namespace {

using namespace std::chrono_literals;
using zunhost::transport::Connection;
using zunhost::transport::SeqPacketSocket;

// What the parent sends and what the child's resolver answers: user names
// with an é, CJK and an emoji (a surrogate pair) both ways.
std::vector<ProxySettings> CallersList() {
  return {Proxy(u"a.example", 8080, u"Ren\u00e9", u"\u00e9t\u00e9"),
          Proxy(u"b.example", 3128, u"\u5f20\u4f1f", u"\u5bc6\u7801"),
          Proxy(u"c.example", 1080, u"\U0001F600 user", u"\U0001F511", 7)};
}
std::vector<ProxySettings> ResolversList() {
  return {Proxy(u"proxy1.corp", 80, u"Zo\u00eb", u"p"),
          Proxy(u"\u4ee3\u7406.corp", 8080, u"\u7528\u6237", u""),
          Proxy(u"proxy3.corp", 443, u"\U0001F680", u"\U0001F512", 2)};
}
Endpoint Target() { return Endpoint{wstring_t(u"www.exampl\u00e9.org"), 443}; }
ProxyAuth ChangedAuth() {
  return ProxyAuth{wstring_t(u"\u00e9milie \u4f8b \U0001F389"), wstring_t(u"n\u00f8uveau")};
}
constexpr std::uint32_t kValue = 0x00010002;

// Child exit codes.
enum ChildAnswer : int {
  kChildOk = 0,
  kChildSetUpFailed = 10,
  kChildConnectFailed = 11,
  kChildPeerNeverLeft = 12,
  kChildSawOtherRequests = 13,
  kChildLeftObjects = 14,
};

// Registers the table of class 0x3d9491cc with `locator`'s registry as a
// host does.
result_t AddNetworkTable(NetworkLocator& locator, zunhost::remote::ProxyStubRegistration* out) {
  IObjectFactory* factory = nullptr;
  if (result_t r =
          GetProxyMailMetaInfoFactory(nullptr, class_ids::kProxyMailPSFactoryTable, &factory);
      Failed(r))
    return r;
  return zunhost::remote::RegisterProxyStubTable(&locator, factory, out);
}

// The child: serves its resolver until the parent's side goes, then checks
// what the resolver was given and that everything was handed back.
int ServeResolver(SeqPacketSocket socket) {
  const std::uint32_t live = LiveObjects::Count();
  FakeProxyResolver resolver;
  resolver.answer = ResolversList();
  resolver.new_auth = ChangedAuth();
  int answer = kChildOk;
  {
    NetworkLocator locator;
    zunhost::remote::ProxyStubRegistration table;
    if (Failed(locator.Start(/*with_network_table=*/false)) ||
        Failed(AddNetworkTable(locator, &table)))
      return kChildSetUpFailed;
    locator.Offer(IProxyResolver::kIid, &resolver);
    Connection* connection = nullptr;
    if (Failed(zunhost::remote::StartSide(&locator, std::move(socket), &connection)))
      return kChildConnectFailed;
    bool gone = false;
    for (int i = 0; i < 6000 && !gone; ++i) {
      gone = Failed(connection->status());
      if (!gone) std::this_thread::sleep_for(5ms);
    }
    connection->Close();
    connection->Release();
    table.Revoke();
    locator.Stop();
    if (!gone) answer = kChildPeerNeverLeft;
    if (resolver.resolves != 1 || !(resolver.seen_target == Target()) ||
        resolver.seen_value != kValue || resolver.seen_proxies != CallersList() ||
        !(resolver.seen_update == Proxy(u"proxy1.corp", 80, u"old", u"secret", 2)))
      answer = kChildSawOtherRequests;
    if (resolver.refs() != 0 || locator.outstanding() != 0 || locator.allocator.live_blocks() != 0)
      answer = kChildLeftObjects;
  }
  if (LiveObjects::Count() != live) answer = kChildLeftObjects;
  return answer;
}

class ResolverTwoProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live_ = LiveObjects::Count();
    SeqPacketSocket mine, theirs;
    ASSERT_EQ(SeqPacketSocket::Pair(&mine, &theirs), results::kOk);
    child_ = ::fork();
    ASSERT_NE(child_, -1);
    if (child_ == 0) {
      mine.Close();
      ::_exit(ServeResolver(std::move(theirs)));
    }
    theirs.Close();
    ASSERT_EQ(locator_.Start(/*with_network_table=*/false), results::kOk);
    ASSERT_EQ(AddNetworkTable(locator_, &table_), results::kOk);
    ASSERT_EQ(zunhost::remote::StartSide(&locator_, std::move(mine), &connection_), results::kOk);
    ASSERT_EQ(zunhost::remote::GetRemoteService(connection_, resolver_.Out()), results::kOk);
    ASSERT_TRUE(resolver_);
  }

  void TearDown() override {
    resolver_.reset();
    if (connection_) {
      connection_->Close();
      connection_->Release();
    }
    table_.Revoke();
    locator_.Stop();
    EXPECT_EQ(WaitForChild(), kChildOk);
    EXPECT_EQ(LiveObjects::Count(), live_);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  // The child's exit code; a child that does not end in time is killed (-1).
  int WaitForChild() {
    if (child_ <= 0) return -1;
    int status = 0;
    for (int i = 0; i < 6000; ++i) {
      const pid_t done = ::waitpid(child_, &status, WNOHANG);
      if (done == child_) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (done < 0) return -1;
      std::this_thread::sleep_for(5ms);
    }
    ::kill(child_, SIGKILL);
    ::waitpid(child_, &status, 0);
    return -1;
  }

  std::uint32_t live_ = 0;
  pid_t child_ = -1;
  NetworkLocator locator_;
  zunhost::remote::ProxyStubRegistration table_;
  Connection* connection_ = nullptr;
  InterfacePtr<IProxyResolver> resolver_;
};

TEST_F(ResolverTwoProcessTest, ResolveProxiesAndUpdateProxySettingsAcrossProcesses) {
  const Endpoint target = Target();
  std::vector<ProxySettings> proxies = CallersList();
  ASSERT_EQ(proxies.size(), 3u);
  EXPECT_EQ(resolver_->ResolveProxies(&target, kValue, &proxies), results::kOk);
  EXPECT_EQ(proxies, ResolversList());

  ProxySettings settings = Proxy(u"proxy1.corp", 80, u"old", u"secret", 2);
  EXPECT_EQ(resolver_->UpdateProxySettings(&settings), results::kOk);
  EXPECT_EQ(settings.proxyAuth, ChangedAuth());
  EXPECT_EQ(settings.proxyEndpoint, (Endpoint{wstring_t(u"proxy1.corp"), 80}));
  EXPECT_EQ(settings.proxyType, 2u);
}

TEST_F(ResolverTwoProcessTest, TheMailSenderIsNotOfferedThere) {
  // The child offers the resolver only: its locator's refusal comes back.
  InterfacePtr<IMailSender> sender;
  EXPECT_EQ(zunhost::remote::GetRemoteService(connection_, sender.Out()), results::kNoInterface);
  EXPECT_FALSE(sender);
  // The resolver is still reached afterwards.
  const Endpoint target = Target();
  std::vector<ProxySettings> proxies = CallersList();
  EXPECT_EQ(resolver_->ResolveProxies(&target, kValue, &proxies), results::kOk);
  ProxySettings settings = Proxy(u"proxy1.corp", 80, u"old", u"secret", 2);
  EXPECT_EQ(resolver_->UpdateProxySettings(&settings), results::kOk);
}

}  // namespace
}  // namespace zun::remoting::testing
