// The functions a request registers with its libcurl easy handle: the body
// from and to the framework's streams, the response header lines, the
// progress counts and libcurl's verbose lines as trace lines.
//
// Each takes the user pointer named beside it; they run on the processing
// thread inside libcurl's transfer.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "zun/network/http_records.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/trace.h"

namespace zun::http_client {

// Header lines of one answer at most; more end the transfer (libcurl then
// fails with CURLE_WRITE_ERROR), so that a server cannot make the client
// keep an unbounded list.
inline constexpr std::size_t kMaxHeaderBytes = 1024 * 1024;

// The response's header fields as the header function collects them: only
// those of the final answer stay (a status line empties the list).
struct ResponseHeaders {
  std::vector<HttpHeaderItem> items;
  std::size_t bytes = 0;  // of the current answer's lines
};

// Byte counts of one transfer, read by other threads.
class TransferProgress {
 public:
  void Set(const HttpProgressInfo& info) {
    std::lock_guard guard(lock_);
    info_ = info;
  }
  HttpProgressInfo Get() const {
    std::lock_guard guard(lock_);
    return info_;
  }

 private:
  mutable std::mutex lock_;
  HttpProgressInfo info_;
};

// Where the verbose lines of a request go.
struct DebugTarget {
  ITracer* tracer = nullptr;  // null: nothing is written
  std::uint64_t request_number = 0;
};

// CURLOPT_READFUNCTION, user pointer the input stream (null: empty body).
std::size_t ReadBody(char* buffer, std::size_t size, std::size_t count, void* stream);
// CURLOPT_SEEKFUNCTION, user pointer the input stream.
int SeekBody(void* stream, curl_off_t offset, int origin);
// CURLOPT_HEADERFUNCTION, user pointer a ResponseHeaders (null: ignored).
std::size_t CollectHeader(char* line, std::size_t size, std::size_t count, void* headers);
// The proxy authentication a 407 answer's fields offer, for the next try:
// 2 (NTLM) when a Proxy-Authenticate value names NTLM, else 1 (basic) when
// one names Basic, else 0. Names and values compare without case.
std::uint32_t OfferedProxyAuthentication(const std::vector<HttpHeaderItem>& fields);
// CURLOPT_WRITEFUNCTION, user pointer the output stream (null: dropped).
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* stream);
// CURLOPT_XFERINFOFUNCTION, user pointer a TransferProgress; answers 0.
int ReportProgress(void* progress, curl_off_t download_total, curl_off_t download_now,
                   curl_off_t upload_total, curl_off_t upload_now);
// CURLOPT_DEBUGFUNCTION, user pointer a DebugTarget. Text and header lines
// at level 800, other data as hexadecimal at 900; the values of
// Authorization, Proxy-Authorization, Cookie and Set-Cookie read
// "[redacted]".
int TraceVerbose(CURL* handle, curl_infotype type, char* data, std::size_t size, void* target);

}  // namespace zun::http_client
