/*
 * Builds a libcurl easy handle from a request's parameters. SetUpEasy first refuses bad input,
 * then creates the handle and sets method, headers, redirects, credentials, TLS, callbacks and
 * time-outs in turn. It starts the handle without a proxy; ApplyUrlAndProxy sets the real one
 * before a try. libcurl copies the string options but keeps the header list and the callback data
 * as plain pointers, so those objects have to live until the transfer is over.
 */
#include "network_services/source/http_client/easy_setup.h"

#include <string_view>

#include "network_services/source/http_client/processor_facades.h"
#include "platform/curl/curl_binding.h"
#include "platform/openssl/functions.h"
#include "zun/network/http_client.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/wide_utf8.h"

namespace zun::http_client {
namespace {

using platform::Curl;

// With both time-outs 0 a transfer ends after this long without a byte.
constexpr long kStallSeconds = 300;

// Name and value are later joined into one line of text. A CR or LF would begin a further header,
// a NUL would cut the line short, and a ':' in the name would move the point where the value
// starts.
bool ValidHeader(const HttpHeaderItem& item) {
  const std::string_view name = item.Name.view();
  const std::string_view value = item.Value.view();
  auto breaks = [](std::string_view text) {
    // The length 3 is needed: without it the view would end at the NUL and never search for it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
  };
  return !name.empty() && name.find(':') == std::string_view::npos && !breaks(name) &&
         !breaks(value);
}

// Without a certificates file: the anchors OpenSSL finds by default, where
// SSL_CERT_FILE and SSL_CERT_DIR point when set.
CURLcode UseSystemAnchors(CURL*, void* context, void*) {
  SSL_CTX* ssl = static_cast<SSL_CTX*>(context);
  // The store still belongs to the SSL_CTX, so it is not freed here. An error code makes libcurl
  // give up the connection instead of going on without anchors.
  X509_STORE* store = openssl::Ssl().SSL_CTX_get_cert_store(ssl);
  if (!store || openssl::Crypto().X509_STORE_set_default_paths(store) != 1)
    return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

// A missing tracer, one without settings and one whose level cannot be read all count as no. This
// spares libcurl from producing lines that would be dropped.
bool TakesVerboseLines(const DebugTarget* debug) {
  if (!debug || !debug->tracer) return false;
  InterfacePtr<ITracerSettings> settings;
  std::uint32_t level = 0;
  return !Failed(debug->tracer->QueryInterface(ITracerSettings::kIid, settings.OutVoid())) &&
         settings && !Failed(settings->GetMaxLevel(&level)) && level >= 800;
}

}  // namespace

std::string Narrow(const wstring_t& text) {
  string_t out;
  AppendUtf8(text.view(), out);
  return std::string(out.view());
}

// The handle goes first because it still points to the header list, which libcurl never copies or
// frees.
EasyHandle::~EasyHandle() {
  if (easy_) Curl().curl_easy_cleanup(easy_);
  if (header_list_) Curl().curl_slist_free_all(header_list_);
}

void ApplyUrlAndProxy(CURL* easy, const std::string& url, const ProxyRecord& proxy) {
  const auto& curl = Curl();
  curl.curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // "" rather than unset: libcurl would otherwise take http_proxy and the
  // like from the environment.
  curl.curl_easy_setopt(easy, CURLOPT_PROXY, proxy.host.c_str());
  if (proxy.host.empty()) return;
  curl.curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
  // Any other kind sends no credentials, even when the record holds some.
  if (proxy.kind == 1 || proxy.kind == 2) {
    curl.curl_easy_setopt(easy, CURLOPT_PROXYAUTH, proxy.kind == 1 ? CURLAUTH_BASIC : CURLAUTH_NTLM);
    if (!proxy.user.empty()) {
      // User and password are set apart, not as one "user:password" text, so a ':' in the user
      // name does no harm.
      curl.curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
      curl.curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
    }
  }
}

// `out` has to be fresh, since its handle is overwritten without a cleanup. After a failure it may
// hold a half-built handle, which its destructor frees.
result_t SetUpEasy(const EasyInputs& in, EasyHandle& out) {
  const auto& curl = Curl();
  const HttpRequestParams& params = *in.params;
  // Relies on kHead being the highest request type.
  if (in.type > http_request_type::kHead) return results::kInvalidArgument;  // "Invalid request type"
  if ((in.type == http_request_type::kPost || in.type == http_request_type::kPut) && !in.input)
    return results::kInvalidArgument;
  for (const HttpHeaderItem& item : params.HeaderFields)
    if (!ValidHeader(item)) return results::kInvalidArgument;

  out.easy_ = curl.curl_easy_init();
  if (!out.easy_) return results::kOutOfMemory;
  CURL* easy = out.easy_;
  ApplyUrlAndProxy(easy, Narrow(*in.url), ProxyRecord{});
  curl.curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl.curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl.curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);

  std::uint64_t size = 0;
  switch (in.type) {
    case http_request_type::kPost:
      if (const result_t r = in.input->GetSize(&size); Failed(r)) return r;
      curl.curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // With no body in memory libcurl asks ReadBody for it. The size set below lets it send a
      // Content-Length.
      curl.curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
      // Keeps a POST a POST after a 301 or 302, where libcurl would otherwise switch to GET. A 303
      // still leads to a GET.
      curl.curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
      curl.curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
      break;
    case http_request_type::kPut:
      if (const result_t r = in.input->GetSize(&size); Failed(r)) return r;
      // UPLOAD is what makes the request a PUT, with its body coming from ReadBody.
      curl.curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
      curl.curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
      break;
    case http_request_type::kDelete:
      // Replaces just the method word; the request is otherwise handled like a GET.
      curl.curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
    case http_request_type::kHead:
      // Makes it a HEAD request, so libcurl does not wait for a body that never comes.
      curl.curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
      break;
    default:
      break;
  }

  for (const HttpHeaderItem& item : params.HeaderFields) {
    std::string line(item.Name.view());
    line += ": ";
    line += item.Value.view();
    // A failed append returns null and leaves the old list whole. header_list_ is therefore
    // replaced only after the check, and `out` can still free it.
    curl_slist* grown = curl.curl_slist_append(out.header_list_, line.c_str());
    WipeCredential(line);  // an Authorization header is a secret too
    if (!grown) return results::kOutOfMemory;
    out.header_list_ = grown;
  }
  if (out.header_list_) curl.curl_easy_setopt(easy, CURLOPT_HTTPHEADER, out.header_list_);

  if (params.MaximumRedirectsCount == 0) {
    curl.curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  } else {
    curl.curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // 0xffff sets no count and leaves libcurl's own limit in place; 5 would allow five redirects.
    if (params.MaximumRedirectsCount != 0xffff)
      curl.curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(params.MaximumRedirectsCount));
  }

  // The record is used only if its descriptor names exactly this type. With neither basic nor NTLM
  // settings, no authentication option is set.
  if (const auto* basic = params.AuthorizationSettings.get<HttpProxyBasicAuthorization>();
      basic && params.AuthorizationSettings.descriptor == DescriptorOf<HttpProxyBasicAuthorization>()) {
    curl.curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    if (!basic->UserName.empty()) {
      std::string user(basic->UserName.view()), password(basic->Password.view());
      curl.curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
      curl.curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
      WipeCredential(user);
      WipeCredential(password);
    }
  } else if (const auto* ntlm = params.AuthorizationSettings.get<HttpProxyNtlmAuthorization>();
             ntlm && params.AuthorizationSettings.descriptor == DescriptorOf<HttpProxyNtlmAuthorization>()) {
    curl.curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_NTLM);
    std::string user = ntlm->DomainName.empty() ? Narrow(ntlm->UserName)
                                                 : Narrow(ntlm->DomainName) + "\\" + Narrow(ntlm->UserName);
    curl.curl_easy_setopt(easy, CURLOPT_USERNAME, user.c_str());
    WipeCredential(user);
    if (!ntlm->Password.empty()) {
      std::string password = Narrow(ntlm->Password);
      curl.curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
      WipeCredential(password);
    }
  }

  // TLS is always verified.
  curl.curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate matches the host name; VERIFYPEER checks only the chain.
  curl.curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // This is the lowest version allowed, so TLS 1.3 can still be agreed on.
  curl.curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // Clears a directory that libcurl may have built in, which would otherwise add its anchors to
  // those of the request's file.
  curl.curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  // A multi handle would otherwise keep the first store it built for a day:
  // the anchors are those of each transfer's file or environment.
  curl.curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  if (!params.SslCerificatesFile.empty()) {
    curl.curl_easy_setopt(easy, CURLOPT_CAINFO, Narrow(params.SslCerificatesFile).c_str());
  } else {
    // Clears a built-in bundle too, so that the callback alone supplies the anchors.
    curl.curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl.curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &UseSystemAnchors);
  }
  // Concerns the suites up to TLS 1.2; those of TLS 1.3 are not affected by this option.
  if (!in.cipher_list.empty())
    curl.curl_easy_setopt(easy, CURLOPT_SSL_CIPHER_LIST, in.cipher_list.c_str());

  curl.curl_easy_setopt(easy, CURLOPT_READFUNCTION, &ReadBody);
  curl.curl_easy_setopt(easy, CURLOPT_READDATA, in.input);
  // Seeking lets libcurl rewind a body it has to send again, for example after a redirect that
  // keeps the POST or during an NTLM exchange.
  if (in.input) {
    curl.curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &SeekBody);
    curl.curl_easy_setopt(easy, CURLOPT_SEEKDATA, in.input);
  }
  curl.curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CollectHeader);
  curl.curl_easy_setopt(easy, CURLOPT_HEADERDATA, in.headers);
  curl.curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl.curl_easy_setopt(easy, CURLOPT_WRITEDATA, in.output);
  if (in.progress) {
    curl.curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &ReportProgress);
    curl.curl_easy_setopt(easy, CURLOPT_XFERINFODATA, in.progress);
    // Progress is off by default, and without this line ReportProgress would never be called.
    curl.curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  }
  // Closes the connection after this transfer instead of keeping it for a later one.
  if (!in.allow_reuse) curl.curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);

  // Added in 64 bits: in 32 bits 0xffffffff + 1 would wrap to 0 and look like no time-out at all.
  // 5000 and 10000 give 5000 ms to connect and 15000 ms for everything.
  const std::uint64_t total =
      std::uint64_t{params.ConnectionTimeOut} + std::uint64_t{params.RequestTimeOut};
  if (params.ConnectionTimeOut != 0)
    curl.curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(params.ConnectionTimeOut));
  if (total != 0) {
    curl.curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(total));
  } else {
    // Less than one byte per second over the whole stall time ends the transfer, so a slow but
    // moving one goes on.
    curl.curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  }

  if (TakesVerboseLines(in.debug)) {
    curl.curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &TraceVerbose);
    curl.curl_easy_setopt(easy, CURLOPT_DEBUGDATA, in.debug);
    curl.curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
  }
  return results::kOk;
}

}  // namespace zun::http_client
