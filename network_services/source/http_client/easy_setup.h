// A request's libcurl easy handle, built from its parameters.
//
// Every handle speaks HTTP/1.1 over http or https only (redirects too), takes
// no proxy from the environment, reads no .netrc and always verifies TLS
// (TLS 1.2 at least): against the request's certificates file alone when it
// names one, else against the system's anchors as OpenSSL finds them
// (SSL_CERT_FILE and SSL_CERT_DIR override). Time-outs: the connection's
// ConnectionTimeOut, the whole transfer's the sum of both; with both 0, a
// transfer that moves no byte for 300 s ends (0x80000221).
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "network_services/source/http_client/transfer_callbacks.h"
#include "zun/network/http_records.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/string.h"
#include "zun/rtl/trace.h"

namespace zun::http_client {

// The proxy a handle goes through; an empty host is none.
struct ProxyRecord {
  std::uint32_t kind = 0;  // 0 no authentication, 1 basic, 2 NTLM
  std::string host;
  std::uint16_t port = 0;
  std::string user;
  std::string password;
};

struct EasyInputs {
  const wstring_t* url = nullptr;
  const HttpRequestParams* params = nullptr;
  std::uint32_t type = 0;  // http_request_type
  IIO* input = nullptr;
  IIO* output = nullptr;
  std::string cipher_list;  // empty: OpenSSL's defaults
  bool allow_reuse = true;
  ResponseHeaders* headers = nullptr;
  TransferProgress* progress = nullptr;
  DebugTarget* debug = nullptr;  // verbose lines only when its tracer takes level 800
};

// Owns the handle and its header list.
class EasyHandle {
 public:
  EasyHandle() = default;
  ~EasyHandle();
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;

  CURL* get() const noexcept { return easy_; }

 private:
  friend result_t SetUpEasy(const EasyInputs& inputs, EasyHandle& out);
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
};

// 0x80000046 for a request type above 4, a POST or PUT without an input
// stream, or a header whose name is empty or holds ':', or whose name or
// value holds CR, LF or NUL; the input stream's size failure as its code;
// 0x80000041 when libcurl has no memory. Credentials are wiped once libcurl
// has its copies.
result_t SetUpEasy(const EasyInputs& inputs, EasyHandle& out);

// Wide text as UTF-8 (a character that cannot be converted throws).
std::string Narrow(const wstring_t& text);

// Sets the URL again and the proxy (none for an empty host), for a first
// try and every retry; the credential copies in `proxy` are libcurl's after
// this, the caller wipes its own.
void ApplyUrlAndProxy(CURL* easy, const std::string& url, const ProxyRecord& proxy);

}  // namespace zun::http_client
