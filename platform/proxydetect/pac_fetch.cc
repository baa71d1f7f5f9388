/*
 * Fetches a script into the caller's string with one blocking libcurl transfer. FetchPacScript
 * turns away unsuitable URLs before it loads libcurl, then configures an easy handle whose
 * callback, Write, appends each chunk through a Sink. The Sink lives on FetchPacScript's stack for
 * the length of the transfer: it takes the size bound in and brings the too-large flag out.
 * Afterwards the flag, the curl code and the HTTP status are judged in that order, and the body is
 * kept only if all three are good.
 */
#include "platform/proxydetect/pac_fetch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/curl/curl_binding.h"
#include "platform/proxydetect/pac_script.h"
#include "platform/trust/trust_settings.h"

namespace zun::platform {
namespace {

struct Sink {
  std::string* body;
  std::size_t max_bytes;
  bool too_large = false;
};

std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
  Sink* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // The body never grows past max_bytes, so the subtraction cannot wrap. With max_bytes 10 and 8
  // bytes held, a chunk of 2 still fits and a chunk of 3 is refused whole.
  if (n > sink->max_bytes - sink->body->size()) {
    sink->too_large = true;
    return 0;  // ends the transfer
  }
  sink->body->append(data, n);
  return n;
}

// Only `text` is folded to lower case, so `prefix` must be passed in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
         });
}

// The PEM files of the trust directory, one after the other.
std::string TrustBundle(const std::string& directory) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.is_regular_file(error)) files.push_back(entry.path());
  }
  // Directory iteration has no defined order; sorting gives the same bundle for the same files.
  std::sort(files.begin(), files.end());
  std::string bundle;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    bundle.append(std::istreambuf_iterator<char>(in), {});
    // Keeps the END line of one file apart from the BEGIN line of the next when a file lacks a
    // final newline.
    bundle += '\n';
  }
  return bundle;
}

}  // namespace

std::uint32_t FetchPacScript(std::string_view url, std::uint32_t timeout_ms, std::size_t max_bytes,
                             std::string& body, std::string& why) {
  body.clear();
  why.clear();
  const std::size_t scheme_end = url.find("://");
  const bool http = StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
  const std::string_view authority =
      http ? url.substr(scheme_end + 3, url.find_first_of("/?#", scheme_end + 3) - scheme_end - 3)
           : std::string_view();
  if (!http || authority.find('@') != std::string_view::npos) {
    why = "not an http or https URL without credentials";
    return kErrorUnableToDownloadScript;
  }
  if (LoadCurl() != 0) {
    why = "libcurl is not available";
    return kErrorUnableToDownloadScript;
  }
  const CurlFunctionTable& curl = Curl();
  CURL* easy = curl.curl_easy_init();
  if (!easy) {
    why = "curl_easy_init failed";
    return kErrorUnableToDownloadScript;
  }
  const std::string target(url);
  const std::string trust_directory = TrustDirectory();
  const std::string bundle = trust_directory.empty() ? std::string() : TrustBundle(trust_directory);
  Sink sink{&body, max_bytes};
  // libcurl reads a time-out of 0 as "no limit", so 0 is raised to 1 ms.
  const long timeout = static_cast<long>(std::max<std::uint32_t>(timeout_ms, 1));
  curl.curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
  // An empty proxy string also stops libcurl from taking a proxy out of the environment.
  curl.curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl.curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl.curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  curl.curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl.curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
  curl.curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
  curl.curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl.curl_easy_setopt(easy, CURLOPT_USERAGENT, kProxyDetectionAgent);
  // Lets libcurl refuse early when the server announces the length; Write bounds a body whose
  // length is not announced.
  curl.curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_bytes));
  curl.curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Write);
  curl.curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  curl_blob blob{const_cast<char*>(bundle.data()), bundle.size(), CURL_BLOB_COPY};
  if (!trust_directory.empty()) curl.curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  const CURLcode code = curl.curl_easy_perform(easy);
  long status = 0;
  curl.curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl.curl_easy_cleanup(easy);
  // Comes first because a chunk refused by Write surfaces as a general write error, whose text
  // would hide the real reason.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    why = "the script is larger than " + std::to_string(max_bytes) + " bytes";
  } else if (code != CURLE_OK) {
    why = curl.curl_easy_strerror(code);
  } else if (status != 200) {
    why = "HTTP status " + std::to_string(status);
  } else {
    return 0;
  }
  body.clear();
  return kErrorUnableToDownloadScript;
}

}  // namespace zun::platform
