// The HTTP client: HTTP and HTTPS requests on libcurl, directly or through
// proxies. Two factory classes:
//   - 0x69dcd555, the plain factory: its clients take the proxy settings and
//     the credentials prompt that the factory or each client is given;
//   - 0x5284bbc5, the factory with proxy support: its clients ask the
//     service locator's IProxySettingsProvider (0x7eec5f72) for each
//     request, or, without one, the host's IProxyResolver (0xdd4c14c3)
//     through an adapter; proxy settings and prompts cannot be set on them
//     (0x8000006a).
//
//   InterfacePtr<IHttpClientFactory> factory = ...;   // CreateInstance
//   InterfacePtr<IHttpClient> client;
//   factory->CreateClient(client.Out());
//   std::uint32_t type = http_request_type::kGet;
//   HttpResponseParams response;
//   client->SendRequest(u"https://127.0.0.1/", &params, &type, nullptr, out, &response);
//
// Results of a request: 0 whenever the server answered (the HTTP status is
// in StatusCode), else 0xa0010001 to 0xa0010008 for certificate, URL,
// resolution, connection, redirect and TLS failures, 0x80000221 for a
// time-out, 0x80000051 for a cancelled request, 0x80000040 for any other
// failure. TLS is always verified. Objects are free-threaded; callbacks
// run on the client's processing threads.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/network/http_records.h"
#include "zun/network/proxy_provider_settings.h"
#include "zun/network/proxy_settings.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

namespace http_request_type {
inline constexpr std::uint32_t kGet = 0;
inline constexpr std::uint32_t kPost = 1;  // the body comes from the input stream
inline constexpr std::uint32_t kPut = 2;   // the body comes from the input stream
inline constexpr std::uint32_t kDelete = 3;
inline constexpr std::uint32_t kHead = 4;
}  // namespace http_request_type

namespace http_results {
inline constexpr result_t kCertificateError = static_cast<result_t>(0xa0010001);
inline constexpr result_t kPeerNotVerified = static_cast<result_t>(0xa0010002);
inline constexpr result_t kBadUrl = static_cast<result_t>(0xa0010003);
inline constexpr result_t kProxyNotResolved = static_cast<result_t>(0xa0010004);
inline constexpr result_t kHostNotResolved = static_cast<result_t>(0xa0010005);
inline constexpr result_t kConnectionFailed = static_cast<result_t>(0xa0010006);
inline constexpr result_t kTooManyRedirects = static_cast<result_t>(0xa0010007);
inline constexpr result_t kTlsFailed = static_cast<result_t>(0xa0010008);
}  // namespace http_results

struct IHttpClient;

// Asked when a request without a proxy provider gets status 305 or 407:
// answers 0 with `proxy` changed to the proxy (and credentials) to try next;
// any other answer ends the request with the status it got. The module
// never queries it by id.
struct IHttpProxyCredentialsPrompt : IObject {
  static constexpr iid_t kIid = 0;
  virtual result_t PromptProxySettings(IHttpClient* client, std::uint16_t status,
                                       const HttpRequestInfo* request,
                                       HttpProxySettings* proxy) = 0;

 protected:
  ~IHttpProxyCredentialsPrompt() = default;
};

// The end of an asynchronous request, called once. The module never queries
// it by id.
struct IHttpRequestCallback : IObject {
  static constexpr iid_t kIid = 0;
  // The server answered; `output` is the request's output stream (may be null).
  virtual void OnRequestSucceeded(const HttpRequestInfo* request,
                                  const HttpResponseParams* response, IIO* output) = 0;
  virtual void OnRequestFailed(const HttpRequestInfo* request, result_t result) = 0;

 protected:
  ~IHttpRequestCallback() = default;
};

struct IHttpRequestHandle : IObject {
  static constexpr iid_t kIid = 0xef80ce2c;
  // Until the request has finished (its callback ran): 0.
  virtual result_t Wait() = 0;
  // As Wait, for at most `milliseconds`: 0x80000221 when they ran out (the
  // request goes on).
  virtual result_t WaitFor(std::uint32_t milliseconds) = 0;
  // Ends the request (its callback reports 0x80000051 unless it already
  // finished) and waits for its end; 0. Releasing the last reference of a
  // handle cancels too.
  virtual result_t Cancel() = 0;

 protected:
  ~IHttpRequestHandle() = default;
};

struct IHttpRequestProgress : IObject {
  static constexpr iid_t kIid = 0xc3c28966;
  // The byte counts so far; 0 while the request runs, 1 once it finished.
  virtual result_t GetProgress(HttpProgressInfo* out) = 0;

 protected:
  ~IHttpRequestProgress() = default;
};

struct IHttpClient : IObject {
  static constexpr iid_t kIid = 0x3e908636;
  // The client's own proxy, in place of the factory's for this client only.
  // 0x8000006a on a client of the proxy-support factory (here and below).
  virtual result_t SetProxySettings(const HttpProxySettings* settings) = 0;
  // 0 with the client's own settings, 1 with the factory's.
  virtual result_t GetProxySettings(HttpProxySettings* out) = 0;
  virtual result_t SetCredentialsPrompt(IHttpProxyCredentialsPrompt* prompt) = 0;
  // `allow_reuse` 0: each request created afterwards closes its connection.
  // `value` is kept and not used.
  virtual result_t SetConnectionReuse(std::uint8_t allow_reuse, std::uint32_t value) = 0;
  // One request, waited for: without limit when both time-outs of `params`
  // are 0, else for at most their sum (then 0x80000221, the request
  // cancelled). `type` points to an http_request_type; POST and PUT send
  // `input`, the body goes to `output` (null: dropped). `response` is
  // written only when the result is not negative.
  virtual result_t SendRequest(const wstring_t& url, const HttpRequestParams* params,
                               const std::uint32_t* type, IIO* input, IIO* output,
                               HttpResponseParams* response) = 0;
  // The same, asynchronous: `callback` (required) gets the end. Without
  // `handle` the request is cancelled at once.
  virtual result_t CreateRequest(const wstring_t& url, const HttpRequestParams* params,
                                 const std::uint32_t* type, IIO* input, IIO* output,
                                 IHttpRequestCallback* callback, IHttpRequestHandle** handle) = 0;

 protected:
  ~IHttpClient() = default;
};

// The TLS cipher suites of the requests a client creates afterwards.
struct IHttpsCipherSettings : IObject {
  static constexpr iid_t kIid = 0x1274d98f;
  // 0; 0x80000046 for a combination outside the client's table or one that
  // this system's TLS library cannot use, 0x80000042 when that library
  // lacks a function (the previous list stays in both); an empty list
  // restores the library's defaults.
  virtual result_t SetCipherCombinations(const std::vector<HttpsEncryptionInfo>& combinations) = 0;

 protected:
  ~IHttpsCipherSettings() = default;
};

// Both factories also answer IShutdown (zun/system/shutdown.h), whose
// Shutdown does nothing there and answers 0.
struct IHttpClientFactory : IObject {
  static constexpr iid_t kIid = 0xf623e84a;
  virtual result_t CreateClient(IHttpClient** out) = 0;
  // The defaults of the plain factory's clients; 0x8000006a on the other.
  virtual result_t SetProxySettings(const HttpProxySettings* settings) = 0;
  virtual result_t SetCredentialsPrompt(IHttpProxyCredentialsPrompt* prompt) = 0;

 protected:
  ~IHttpClientFactory() = default;
};

// The proxy-support factory: clients that name who asks.
struct IHttpClientFactoryEx : IObject {
  static constexpr iid_t kIid = 0x8c2a356b;
  virtual result_t CreateClient(std::uint32_t requester_id, IHttpClient** out) = 0;

 protected:
  ~IHttpClientFactoryEx() = default;
};

// The proxy side's credentials, asked when a proxy wants a password it does
// not have: fills `proxy` (its authType tells the kind); negative when none
// can be had.
struct IProxyCredentials : IObject {
  static constexpr iid_t kIid = 0x4081cb4f;
  virtual result_t RequestCredentials(proxy_provider::ProxySettings* proxy) = 0;

 protected:
  ~IProxyCredentials() = default;
};

// The second interface of the host's IProxyResolver: remembering the proxy
// that worked for a target, and the credentials of a proxy (ProxyAuth's
// method tells the kind).
struct IProxyResolverCredentials : IObject {
  static constexpr iid_t kIid = 0x219bd025;
  virtual result_t StoreProxySettings(const Endpoint* target, const ProxySettings* proxy) = 0;
  virtual result_t RequestCredentials(ProxySettings* proxy) = 0;

 protected:
  ~IProxyResolverCredentials() = default;
};

namespace class_ids {
inline constexpr clsid_t kHttpClientFactory = 0x69dcd555;
inline constexpr clsid_t kHttpClientFactoryWithProxy = 0x5284bbc5;
}  // namespace class_ids

}  // namespace zun
