// The proxy resolver and the mail sender through their proxies and stubs in
// one process: a loopback connection hands each request to the stub of a
// fake object, through the factories of the table of class 0x3d9491cc.
#include <gtest/gtest.h>

#include <memory>

#include "platform/check/internal_check.h"
#include "remoting/source/network_ps/tests/network_fakes.h"
#include "remoting/source/network_ps/tests/network_ps_services.h"
#include "remoting/source/testing/loopback_connection.h"
#include "zun/remoting/remoting_results.h"
#include "zun/rtl/live_objects.h"

namespace zun::remoting::testing {
namespace {

using Bytes = ByteVector;

class ProxyMailPsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live_ = LiveObjects::Count();
    ASSERT_EQ(locator_.Start(), results::kOk);
    connection_ = std::make_unique<LoopbackConnection>(locator_.ps_registry.get());
  }
  void TearDown() override {
    connection_->Clear();
    EXPECT_EQ(resolver_.refs(), 0u);
    EXPECT_EQ(sender_.refs(), 0u);
    EXPECT_EQ(connection_->refs(), 0u);
    connection_.reset();
    locator_.Stop();
    EXPECT_EQ(LiveObjects::Count(), live_);
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  template <class I>
  InterfacePtr<I> Export(I* object) {
    return connection_->Export(object);
  }
  template <class I>
  result_t Send(I* object, std::uint16_t method, const Bytes& request, Bytes* reply) {
    return connection_->Send(object, method, request, reply);
  }

  NetworkLocator locator_;
  std::unique_ptr<LoopbackConnection> connection_;
  FakeProxyResolver resolver_;
  FakeMailSender sender_;
  std::uint32_t live_ = 0;
};

TEST_F(ProxyMailPsTest, ResolveProxiesSendsTheListAndReplacesItWithTheReply) {
  resolver_.answer = {Proxy(u"proxy.example", 3128, u"Zo\u00eb", u"s\u00e9same", 1),
                      Proxy(u"\u4ee3\u7406.example", 8080, u"\u7528\u6237", u"", 2)};
  auto proxy = Export<IProxyResolver>(&resolver_);
  Endpoint target{wstring_t(u"h\u00f4te.example"), 443};
  // The caller's list: an é, CJK and an emoji (a surrogate pair) in the
  // user names.
  std::vector<ProxySettings> proxies{
      Proxy(u"a", 1, u"Ren\u00e9", u"p1"),
      Proxy(u"b", 2, u"\u5f20\u4f1f", u"p2"),
      Proxy(u"c", 65535, u"\U0001F600 smile", u"p\U0001F511", 0xffffffffu),
  };
  const std::vector<ProxySettings> sent = proxies;

  EXPECT_EQ(proxy->ResolveProxies(&target, 0x80000001u, &proxies), results::kOk);
  EXPECT_EQ(resolver_.seen_target, target);
  EXPECT_EQ(resolver_.seen_value, 0x80000001u);
  EXPECT_EQ(resolver_.seen_proxies, sent);
  EXPECT_EQ(proxies, resolver_.answer);
  // The caller's target is only read.
  EXPECT_EQ(target.host, wstring_t(u"h\u00f4te.example"));
}

TEST_F(ProxyMailPsTest, ResolveProxiesWithEmptyListsAndARemoteFailure) {
  auto proxy = Export<IProxyResolver>(&resolver_);
  Endpoint target;
  std::vector<ProxySettings> proxies;
  EXPECT_EQ(proxy->ResolveProxies(&target, 0, &proxies), results::kOk);
  EXPECT_TRUE(resolver_.seen_proxies.empty());
  EXPECT_TRUE(proxies.empty());

  // A failure of the resolver comes back as it is; its reply still carries
  // the list it left.
  resolver_.answer_code = results::kNotFound;
  proxies = {Proxy(u"kept", 1, u"u", u"p")};
  EXPECT_EQ(proxy->ResolveProxies(&target, 7, &proxies), results::kNotFound);
  ASSERT_EQ(proxies.size(), 1u);
  EXPECT_EQ(proxies[0].proxyEndpoint.host, wstring_t(u"kept"));
}

TEST_F(ProxyMailPsTest, UpdateProxySettingsReturnsTheChangedAuthentication) {
  resolver_.new_auth.username = wstring_t(u"\u00e9milie@\u4f8b\u3048");
  resolver_.new_auth.password = wstring_t(u"\U0001F512 new");
  auto proxy = Export<IProxyResolver>(&resolver_);
  ProxySettings settings = Proxy(u"proxy.example", 8080, u"old", u"secret", 3);
  EXPECT_EQ(proxy->UpdateProxySettings(&settings), results::kOk);
  EXPECT_EQ(resolver_.seen_update, Proxy(u"proxy.example", 8080, u"old", u"secret", 3));
  EXPECT_EQ(settings.proxyAuth.username, wstring_t(u"\u00e9milie@\u4f8b\u3048"));
  EXPECT_EQ(settings.proxyAuth.password, wstring_t(u"\U0001F512 new"));
  EXPECT_EQ(settings.proxyEndpoint.host, wstring_t(u"proxy.example"));
  EXPECT_EQ(settings.proxyEndpoint.prot, 8080);
  EXPECT_EQ(settings.proxyType, 3u);
}

TEST_F(ProxyMailPsTest, SendMailCarriesEverythingAndOnlyTheResultComesBack) {
  auto proxy = Export<IMailSender>(&sender_);
  const std::vector<Recipient> recipients{
      {0, wstring_t(u"a@example.org"), wstring_t(u"Andr\u00e9")},
      {2, wstring_t(u"b@example.org"), wstring_t(u"\u674e\u96f7 \U0001F4E7")},
  };
  const std::vector<Attachment> attachments{
      {wstring_t(u"/tmp/r\u00e9sum\u00e9.pdf"), wstring_t(u"CV")}};
  EXPECT_EQ(proxy->SendMail(recipients, wstring_t(u"Subject \u00e9"), wstring_t(u"Body\r\n"),
                            attachments),
            results::kOk);
  EXPECT_EQ(sender_.seen_recipients, recipients);
  EXPECT_EQ(sender_.seen_first, wstring_t(u"Subject \u00e9"));
  EXPECT_EQ(sender_.seen_second, wstring_t(u"Body\r\n"));
  EXPECT_EQ(sender_.seen_attachments, attachments);
  // Result 0 and four placeholders: the reply is the header, the list's
  // unique_id 0 and the result.
  EXPECT_EQ(connection_->last_reply, (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));

  sender_.answer_code = results::kAccessDenied;
  EXPECT_EQ(proxy->SendMail({}, wstring_t(), wstring_t(), {}), results::kAccessDenied);
  EXPECT_EQ(sender_.sent, 2);
  EXPECT_TRUE(sender_.seen_recipients.empty());
  EXPECT_TRUE(sender_.seen_first.empty());
  EXPECT_TRUE(sender_.seen_attachments.empty());
}

TEST_F(ProxyMailPsTest, UpdateProxySettingsGoldenRequest) {
  auto proxy = Export<IProxyResolver>(&resolver_);
  ProxySettings settings = Proxy(u"p\u00e9", 8080, u"u", u"", 1);
  ASSERT_EQ(proxy->UpdateProxySettings(&settings), results::kOk);
  EXPECT_EQ(connection_->last_method, 1);
  EXPECT_EQ(connection_->last_request,
            (Bytes{0x01, 0x00, 0x00, 0x00,        // header: version 1, flags 0
                   0x00,                          // unique_id 0; the result has no bytes
                   0x01,                          // the record is there
                   0x8e, 0x82, 0xee, 0x84, 0x3d,  // its id, 0xe05b823d
                   0x12, 0x00, 0x00, 0x00,        // 18 body bytes
                   0x06, 0x00, 0x00, 0x00,        // proxyEndpoint: 6 body bytes
                   0x02, 0x70, 0x81, 0x69,        //   host "pé"
                   0x90, 0x1f,                    //   prot 8080
                   0x03, 0x00, 0x00, 0x00,        // proxyAuth: 3 body bytes
                   0x01, 0x75, 0x00,              //   username "u", password ""
                   0x01}));                       // proxyType 1
}

TEST_F(ProxyMailPsTest, RequestWithoutEndpointGivesTheResolverAnEmptyOne) {
  // ResolveProxies with the endpoint absent, value 5 and an empty list.
  Bytes reply;
  ASSERT_EQ(
      Send<IProxyResolver>(&resolver_, 0, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00}, &reply),
      results::kOk);
  EXPECT_EQ(resolver_.resolves, 1);
  EXPECT_TRUE(resolver_.seen_target.host.empty());
  EXPECT_EQ(resolver_.seen_target.prot, 0);
  EXPECT_EQ(resolver_.seen_value, 5u);
  // Result 0, two placeholders, the resolver's (empty) list.
  EXPECT_EQ(reply, (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(ProxyMailPsTest, MissingPointersAreRefusedBeforeAnythingIsSent) {
  auto proxy = Export<IProxyResolver>(&resolver_);
  // The check reports each site once per process: keep it off the output.
  const auto previous = platform::SetInternalCheckHook([](const char*, int) {});
  Endpoint target;
  std::vector<ProxySettings> proxies;
  connection_->last_request.clear();
  EXPECT_EQ(proxy->ResolveProxies(nullptr, 0, &proxies), results::kInvalidArgument);
  EXPECT_EQ(proxy->ResolveProxies(&target, 0, nullptr), results::kInvalidArgument);
  EXPECT_EQ(proxy->UpdateProxySettings(nullptr), results::kInvalidArgument);
  platform::SetInternalCheckHook(previous);
  EXPECT_EQ(resolver_.resolves, 0);
  EXPECT_TRUE(connection_->last_request.empty());
}

TEST_F(ProxyMailPsTest, StubsAnswerUnknownMethodsAndRemoteQueries) {
  Bytes reply;
  EXPECT_EQ(Send<IMailSender>(&sender_, 1, {0x01, 0x00, 0x00, 0x00, 0x00}, &reply),
            results::kMethodNotFound);
  EXPECT_EQ(Send<IProxyResolver>(&resolver_, 2, {0x01, 0x00, 0x00, 0x00, 0x00}, &reply),
            results::kMethodNotFound);
  EXPECT_EQ(sender_.sent, 0);

  // A remote QueryInterface of the mail sender for itself, then for an id it
  // does not have.
  auto proxy = Export<IMailSender>(&sender_);
  InterfacePtr<IMailSender> again;
  EXPECT_EQ(proxy->QueryInterface(IMailSender::kIid, again.OutVoid()), results::kOk);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->SendMail({}, wstring_t(u"x"), wstring_t(), {}), results::kOk);
  // The stub's refusal is the failure of the exchange.
  InterfacePtr<IProxyResolver> none;
  EXPECT_EQ(proxy->QueryInterface(IProxyResolver::kIid, none.OutVoid()), kCallFailed);
  EXPECT_FALSE(none);
}

TEST_F(ProxyMailPsTest, MalformedRequestsAreRefused) {
  Bytes reply;
  // An endpoint that names another record's id (ProxyAuth, 0xe20966f4); a
  // value in an over-long VLQ.
  for (const Bytes& request :
       {Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x8e, 0x90, 0xa5, 0xcd, 0x74, 0x00, 0x00, 0x00,
              0x00},
        Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00}}) {
    EXPECT_EQ(Send<IProxyResolver>(&resolver_, 0, request, &reply), kCallFailed);
  }
  // A first text whose unit is above 0xffff.
  EXPECT_EQ(Send<IMailSender>(&sender_, 0,
                              {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x84, 0x80, 0x00}, &reply),
            kCallFailed);
  EXPECT_EQ(resolver_.resolves, 0);
  EXPECT_EQ(sender_.sent, 0);
}

}  // namespace
}  // namespace zun::remoting::testing
